#pragma once
// Makers and controls of the engine's tweens. Every maker returns a Tween (or Sequence) that
// already plays: its first step is in the next frame. Values are read when the tween starts
// (after its delay), so two tweens chained in a sequence each start from where the last ended.
//
//   Tweens::LocalMoveZ(tr, 1.0f, 0.5f).SetEase(Ease::OutCubic);
//   Tweens::To(cam, &cam->orthographicSize, 4.0f, 1.2f);           // any float field
//   Tweens::Fade(sprite, [s] { return s->color; }, [s](const Color& c) { s->color = c; }, 0, 1);
//   Tweens::DelayedCall(0.5f, [] { ... });                          // real time
//   Tweens::KillTarget(tr);                                         // without finishing
//
// Targets. A maker on a Transform targets the transform's GameObject: KillTarget(transform)
// and KillTarget(transform->gameObject()) reach the same tweens. The generic makers take the
// object that owns the value; when it is destroyed the tween ends quietly. A missing transform
// logs an error naming the maker and returns an empty Tween (every call on it does nothing).

#include <concepts>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>

#include "platform/math/Math.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Tween.h"

namespace engine {

class Transform;

enum class RotateMode {
  Fast,           // each angle the short way round (at most 180°)
  FastBeyond360,  // the angles as given: -360 is one full turn
};

template <class T>
concept TweenValue =
    std::same_as<T, float> || std::same_as<T, Vector2> || std::same_as<T, Vector3> || std::same_as<T, Color>;

class TweenManager;

class Tweens {
 public:
  // Makes sure the running engine has its tween manager (any first use does the same).
  static TweenManager& Init();

  // --- Any value ---
  // The value kind follows `endValue` (float, Vector2, Vector3, Color).
  template <TweenValue T>
  static Tween To(Object* target, std::type_identity_t<std::function<T()>> getter,
                  std::type_identity_t<std::function<void(const T&)>> setter, T endValue, float duration);
  // A float field of `target` (a camera's orthographicSize, a volume).
  static Tween To(Object* target, float* field, float endValue, float duration);
  // The alpha of a colour reached through a getter and setter (the other channels are kept).
  static Tween Fade(Object* target, std::function<Color()> getColor, std::function<void(const Color&)> setColor,
                    float endAlpha, float duration);
  // A number from `from` to `to` handed to `onValue` each step; no target (SetTarget adds one).
  static Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue);

  // --- Transforms ---
  static Tween Move(Transform* t, Vector3 to, float duration);
  static Tween MoveX(Transform* t, float to, float duration);
  static Tween MoveY(Transform* t, float to, float duration);
  static Tween MoveZ(Transform* t, float to, float duration);
  static Tween LocalMove(Transform* t, Vector3 to, float duration);
  static Tween LocalMoveX(Transform* t, float to, float duration);
  static Tween LocalMoveY(Transform* t, float to, float duration);
  static Tween LocalMoveZ(Transform* t, float to, float duration);
  static Tween Scale(Transform* t, Vector3 to, float duration);
  static Tween Scale(Transform* t, float uniform, float duration);
  // Euler angles in degrees, world or local.
  static Tween Rotate(Transform* t, Vector3 euler, float duration, RotateMode mode = RotateMode::Fast);
  static Tween LocalRotate(Transform* t, Vector3 euler, float duration, RotateMode mode = RotateMode::Fast);
  // Shakes the local position around where it is and puts it back. A float strength shakes in
  // the scene's plane (x and y). Shakes default to a linear ease.
  static Tween ShakePosition(Transform* t, float duration, float strength = 1, int vibrato = 10, float randomness = 90,
                             bool fadeOut = true);
  static Tween ShakePosition(Transform* t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                             bool fadeOut = true);
  // Shakes the local Euler angles; a float strength turns about z (degrees).
  static Tween ShakeRotation(Transform* t, float duration, float strength = 90, int vibrato = 10, float randomness = 90,
                             bool fadeOut = true);
  static Tween ShakeRotation(Transform* t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                             bool fadeOut = true);

  // --- Timelines and calls ---
  static Sequence NewSequence();
  // Runs `fn` once after `seconds` (real time unless `unscaled` is false); the call is the
  // tween's OnComplete, so Kill() cancels it. A delay of 0 runs it in the next frame.
  static Tween DelayedCall(float seconds, std::function<void()> fn, bool unscaled = true);

  // --- Control (see TweenManager) ---
  static int KillTarget(const Object* target, bool complete = false);
  static int KillTarget(const Transform* t, bool complete = false);
  static int CompleteTarget(const Object* target);
  static int CompleteTarget(const Transform* t);
  static int KillById(std::string_view id, bool complete = false);
  static int KillAll(bool complete = false);
  static int TweensOf(const Object* target);
  static int TweensOf(const Transform* t);
};

}  // namespace engine
