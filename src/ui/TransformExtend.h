#pragma once
// Small operations on one transform (position, scale, rotation, layer, children) and a few
// one-call tween effects. Class-wide helpers with no state of their own. A missing transform
// reads as 0 and is otherwise left alone; the tween effects log it where noted.
//
// Tween effects, except DoShakeScreen, first kill the transform's running tweens without
// finishing them (DoScale only when it reverses). Every effect returns the tween it started
// (an empty one when it started none).

#include <functional>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Tween.h"

namespace lumora {

class TransformExtend {
 public:
  // --- World position ---
  static float GetPosX(const engine::Transform* transform);
  static float GetPosY(const engine::Transform* transform);
  static float GetPosZ(const engine::Transform* transform);
  static void SetPosition(engine::Transform* transform, float x, float y, float z);
  static void SetPosition(engine::Transform* transform, engine::Vector3 position);
  static void SetX(engine::Transform* transform, float x);
  static void SetY(engine::Transform* transform, float y);
  static void SetZ(engine::Transform* transform, float z);

  // --- Local position (relative to the parent) ---
  static float GetLocalPosX(const engine::Transform* transform);
  static float GetLocalPosY(const engine::Transform* transform);
  static float GetLocalPosZ(const engine::Transform* transform);
  static void SetLocalPosition(engine::Transform* transform, float x, float y, float z);
  static void SetLocalPosition(engine::Transform* transform, engine::Vector3 position);
  static void SetLocalX(engine::Transform* transform, float x);
  static void SetLocalY(engine::Transform* transform, float y);
  static void SetLocalZ(engine::Transform* transform, float z);
  static void AddLocalX(engine::Transform* transform, float dx);
  static void AddLocalY(engine::Transform* transform, float dy);
  static void AddLocalZ(engine::Transform* transform, float dz);

  // --- Scale (local) ---
  static float GetScaleX(const engine::Transform* transform);
  static float GetScaleY(const engine::Transform* transform);
  static float GetScaleZ(const engine::Transform* transform);
  static void SetScale(engine::Transform* transform, float x, float y, float z);
  static void SetScale(engine::Transform* transform, engine::Vector3 scale);
  static void SetScale(engine::Transform* transform, float scale);  // uniform
  static void SetScaleX(engine::Transform* transform, float x);
  static void SetScaleY(engine::Transform* transform, float y);
  static void SetScaleZ(engine::Transform* transform, float z);

  // --- Rotation (Euler angles, degrees) ---
  static engine::Vector3 GetRotation(const engine::Transform* transform);       // world, each in [0, 360)
  static engine::Vector3 GetLocalRotation(const engine::Transform* transform);  // z above 180 reads z - 360
  static float GetRotation2D(const engine::Transform* transform);               // GetRotation().z
  static float GetLocalRotation2D(const engine::Transform* transform);          // GetLocalRotation().z
  static void SetRotation(engine::Transform* transform, float x, float y, float z);
  static void SetLocalRotation(engine::Transform* transform, float x, float y, float z);
  static void SetRotation2D(engine::Transform* transform, float angle);  // z only, x and y kept
  static void SetLocalRotation2D(engine::Transform* transform, float angle);

  // --- Hierarchy ---
  // A new list of the direct children, in order.
  static std::vector<engine::Transform*> GetChilds(const engine::Transform* transform);
  // Return every child, from the last to the first, to the object pool; both give back
  // `transform` (the first recycles each child by its object, the second by its transform,
  // which in this engine is the same thing).
  static engine::Transform* ClearChild(engine::Transform* transform);
  static engine::Transform* RecycleChild(engine::Transform* transform);
  // The layer of the object and, recursively, of all its descendants.
  static void SetLayer(engine::Transform* transform, int layer);

  // --- Tween effects ---
  // Uniform scale to `scaleTo` over timeAnimation × 0.35 (in cubic); with `autoRevese` the
  // running tweens are killed first, the effect waits `delayTime` and then scales back to
  // `scaleFrom` over timeAnimation × 0.65 (out cubic). Flags the transform as changed.
  static engine::Tween DoScale(engine::Transform* transform, float scaleFrom, float scaleTo, float timeAnimation,
                               float delayTime, bool autoRevese);
  // Local depth to `to`. With `autoRevese`: over timeAnimation × 0.7 (in cubic), then back to
  // `from` over timeAnimation × 0.3 (out cubic); without: over timeAnimation (out cubic), `from`
  // unused. Waits `delayTime` first; `onDone` at the very end.
  static engine::Tween DoMoveZ(engine::Transform* transform, float from, float to, float timeAnimation, float delayTime,
                               bool autoRevese, std::function<void()> onDone = {});
  // Rotation to (0, 0, `to`) over timeAnimation × 0.7, in-out cubic, after `delayTime`.
  static engine::Tween DoRotateZ(engine::Transform* transform, float to, float timeAnimation, float delayTime,
                                 std::function<void()> onDone = {});
  // Position shake for `timeAnimation` with `strength`, vibrato 10, randomness 90, fading out,
  // after `timeDelay`; `onDone` when it ends. Neither checks nor kills anything first.
  static engine::Tween DoShakeScreen(engine::Transform* transform, float timeAnimation, float strength, float timeDelay,
                                     std::function<void()> onDone = {});
  // A full turn of -360° about the local z axis per `timeAnimation`, linear, `loop` turns each
  // continuing from the last (-1: forever); `onAnimationDone` after the last. With `resetLocal`
  // the local y and the local z rotation are set to 0 first.
  static engine::Tween DoRotate(engine::Transform* transform, float timeAnimation, int loop,
                                std::function<void()> onAnimationDone = {}, bool resetLocal = false);
  // Local y to `detalY` over `timeAnimation` and back (yoyo), `loop` legs, the tween
  // facility's default ease (out quadratic); `onAnimationDone` after the last leg.
  static engine::Tween DoJump(engine::Transform* transform, float timeAnimation, int loop, float detalY,
                              std::function<void()> onAnimationDone = {}, bool resetLocal = false);
};

}  // namespace lumora
