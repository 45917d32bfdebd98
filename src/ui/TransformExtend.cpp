/*
 * Reads and writes one transform's position, scale and rotation, recycles its children and starts
 * tween effects on it, tolerating a missing transform. The single-axis setters read the whole
 * vector, replace one component and write it back, so the other two axes keep their values. The
 * effects configure one tween or a two-part sequence and hand it back to the caller. Nothing is
 * stored here: what lasts is held by the transform, the tween facility and the object pool.
 */
#include "ui/TransformExtend.h"

#include <string>

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ObjectPool.h"
#include "platform/tween/Tweens.h"

namespace lumora {

using engine::Ease;
using engine::Transform;
using engine::Tween;
using engine::Tweens;
using engine::Vector3;

namespace {

// The tag, the missing object (empty), then " NULL", as the game has always logged it.
void LogMissing(const char* what) { engine::Log::Error(std::string("[TransformExtend] ") + what + ": " + " NULL"); }

// Writes one axis of a transform's vector (world position, local position or scale).
template <Vector3 (Transform::*Get)() const, void (Transform::*Set)(Vector3)>
void SetAxis(Transform* t, float Vector3::*axis, float value) {
  // This check serves the single-axis setters below, which pass the pointer on untested.
  if (!t) return;
  Vector3 v = (t->*Get)();
  v.*axis = value;
  (t->*Set)(v);
}
// Each alias fixes a matching getter and setter at compile time, while the axis stays a run-time
// argument. Mixing a world getter with a local setter would displace an object whose parent is
// away from the origin.
constexpr auto SetWorldAxis = SetAxis<&Transform::position, &Transform::SetPosition>;
constexpr auto SetLocalAxis = SetAxis<&Transform::localPosition, &Transform::SetLocalPosition>;
constexpr auto SetScaleAxis = SetAxis<&Transform::localScale, &Transform::SetLocalScale>;

// Folds an angle from [0, 360) into (-180, 180]: 270 becomes -90 and 180 stays 180. It subtracts
// one turn at most and passes negative input through.
float WithinHalfTurn(float z) { return z > 180.0f ? z - 360.0f : z; }

void Recycle(Transform* transform) {
  if (!transform) return;
  engine::ObjectPool& pool = engine::ObjectPool::Get();
  // Counts down because recycling may take a child out of this list; counting up, the removal of
  // index 0 would move the next child into its place and the loop would step over it.
  for (int i = transform->childCount() - 1; i >= 0; --i)
    if (Transform* child = transform->GetChild(i)) pool.Recycle(child->gameObject());
}

}  // namespace

// --- World position ---
float TransformExtend::GetPosX(const Transform* t) { return t ? t->position().x : 0; }
float TransformExtend::GetPosY(const Transform* t) { return t ? t->position().y : 0; }
float TransformExtend::GetPosZ(const Transform* t) { return t ? t->position().z : 0; }
void TransformExtend::SetPosition(Transform* t, float x, float y, float z) { SetPosition(t, Vector3{x, y, z}); }
void TransformExtend::SetPosition(Transform* t, Vector3 p) {
  if (t) t->SetPosition(p);
}
void TransformExtend::SetX(Transform* t, float x) { SetWorldAxis(t, &Vector3::x, x); }
void TransformExtend::SetY(Transform* t, float y) { SetWorldAxis(t, &Vector3::y, y); }
void TransformExtend::SetZ(Transform* t, float z) { SetWorldAxis(t, &Vector3::z, z); }

// --- Local position ---
float TransformExtend::GetLocalPosX(const Transform* t) { return t ? t->localPosition().x : 0; }
float TransformExtend::GetLocalPosY(const Transform* t) { return t ? t->localPosition().y : 0; }
float TransformExtend::GetLocalPosZ(const Transform* t) { return t ? t->localPosition().z : 0; }
void TransformExtend::SetLocalPosition(Transform* t, float x, float y, float z) {
  SetLocalPosition(t, Vector3{x, y, z});
}
void TransformExtend::SetLocalPosition(Transform* t, Vector3 p) {
  if (t) t->SetLocalPosition(p);
}
void TransformExtend::SetLocalX(Transform* t, float x) { SetLocalAxis(t, &Vector3::x, x); }
void TransformExtend::SetLocalY(Transform* t, float y) { SetLocalAxis(t, &Vector3::y, y); }
void TransformExtend::SetLocalZ(Transform* t, float z) { SetLocalAxis(t, &Vector3::z, z); }
// For a missing transform the read gives 0 and the write is dropped, so the three Add methods need
// no check of their own.
void TransformExtend::AddLocalX(Transform* t, float dx) { SetLocalX(t, GetLocalPosX(t) + dx); }
void TransformExtend::AddLocalY(Transform* t, float dy) { SetLocalY(t, GetLocalPosY(t) + dy); }
void TransformExtend::AddLocalZ(Transform* t, float dz) { SetLocalZ(t, GetLocalPosZ(t) + dz); }

// --- Scale ---
float TransformExtend::GetScaleX(const Transform* t) { return t ? t->localScale().x : 0; }
float TransformExtend::GetScaleY(const Transform* t) { return t ? t->localScale().y : 0; }
float TransformExtend::GetScaleZ(const Transform* t) { return t ? t->localScale().z : 0; }
void TransformExtend::SetScale(Transform* t, float x, float y, float z) { SetScale(t, Vector3{x, y, z}); }
void TransformExtend::SetScale(Transform* t, Vector3 s) {
  if (t) t->SetLocalScale(s);
}
void TransformExtend::SetScale(Transform* t, float s) { SetScale(t, Vector3{s, s, s}); }
void TransformExtend::SetScaleX(Transform* t, float x) { SetScaleAxis(t, &Vector3::x, x); }
void TransformExtend::SetScaleY(Transform* t, float y) { SetScaleAxis(t, &Vector3::y, y); }
void TransformExtend::SetScaleZ(Transform* t, float z) { SetScaleAxis(t, &Vector3::z, z); }

// --- Rotation ---
Vector3 TransformExtend::GetRotation(const Transform* t) { return t ? t->eulerAngles() : Vector3{}; }
Vector3 TransformExtend::GetLocalRotation(const Transform* t) {
  if (!t) return {};
  Vector3 e = t->localEulerAngles();
  // Only z is folded, so a local tilt of 350 reads as -10, while x and y keep the values the
  // engine reports.
  e.z = WithinHalfTurn(e.z);
  return e;
}
float TransformExtend::GetRotation2D(const Transform* t) { return GetRotation(t).z; }
float TransformExtend::GetLocalRotation2D(const Transform* t) { return GetLocalRotation(t).z; }
void TransformExtend::SetRotation(Transform* t, float x, float y, float z) {
  if (t) t->SetEulerAngles({x, y, z});
}
void TransformExtend::SetLocalRotation(Transform* t, float x, float y, float z) {
  if (t) t->SetLocalEulerAngles({x, y, z});
}
void TransformExtend::SetRotation2D(Transform* t, float angle) {
  if (!t) return;
  const Vector3 e = t->eulerAngles();
  t->SetEulerAngles({e.x, e.y, angle});
}
// The angle is written as given, unfolded. After setting 350, if the engine reports 350 back,
// GetLocalRotation2D returns -10.
void TransformExtend::SetLocalRotation2D(Transform* t, float angle) {
  if (!t) return;
  const Vector3 e = t->localEulerAngles();
  t->SetLocalEulerAngles({e.x, e.y, angle});
}

// --- Hierarchy ---
std::vector<Transform*> TransformExtend::GetChilds(const Transform* t) {
  if (!t) return {};
  return t->children();
}

Transform* TransformExtend::ClearChild(Transform* t) {
  Recycle(t);
  return t;
}

Transform* TransformExtend::RecycleChild(Transform* t) {
  Recycle(t);
  return t;
}

// Works depth first: the object itself, then each child's whole subtree before the next child.
void TransformExtend::SetLayer(Transform* t, int layer) {
  if (!t) return;
  t->gameObject()->SetLayer(layer);
  for (Transform* child : t->children()) SetLayer(child, layer);
}

// --- Tween effects ---
Tween TransformExtend::DoScale(Transform* transform, float scaleFrom, float scaleTo, float timeAnimation,
                               float delayTime, bool autoRevese) {
  if (!transform) {
    LogMissing("DoScale");
    return {};
  }
  // Raised before any tween has moved the scale, so the flag is already set while a delay still
  // holds the effect back.
  transform->hasChanged = true;
  // This path uses neither scaleFrom nor delayTime. With timeAnimation 1 the scale arrives at
  // scaleTo after 0.35 s.
  if (!autoRevese) return Tweens::Scale(transform, scaleTo, timeAnimation * 0.35f).SetEase(Ease::InCubic);
  Tweens::KillTarget(transform);
  engine::Sequence s = Tweens::NewSequence();
  // The two legs share the time: timeAnimation 2 gives 0.7 s to scaleTo and 1.3 s to scaleFrom.
  // The delay belongs to the sequence, so it comes once, ahead of both legs.
  s.Append(Tweens::Scale(transform, scaleTo, timeAnimation * 0.35f).SetEase(Ease::InCubic))
      .Append(Tweens::Scale(transform, scaleFrom, timeAnimation * 0.65f).SetEase(Ease::OutCubic))
      .SetDelay(delayTime)
      .SetTarget(transform->gameObject());
  return s;
}

Tween TransformExtend::DoMoveZ(Transform* transform, float from, float to, float timeAnimation, float delayTime,
                               bool autoRevese, std::function<void()> onDone) {
  if (!transform) {
    LogMissing("DoMoveZ");
    return {};
  }
  Tweens::KillTarget(transform);
  if (!autoRevese) {
    return Tweens::LocalMoveZ(transform, to, timeAnimation)
        .SetEase(Ease::OutCubic)
        .SetDelay(delayTime)
        .OnComplete(std::move(onDone));
  }
  engine::Sequence s = Tweens::NewSequence();
  // `from` is where the second leg ends, not where the first begins: the move starts at the
  // current local z. At z 5, with from 0 and to 10, the object goes 5, 10, 0.
  s.Append(Tweens::LocalMoveZ(transform, to, timeAnimation * 0.7f).SetEase(Ease::InCubic))
      .Append(Tweens::LocalMoveZ(transform, from, timeAnimation * 0.3f).SetEase(Ease::OutCubic))
      .SetDelay(delayTime)
      .SetTarget(transform->gameObject())
      .OnComplete(std::move(onDone));
  return s;
}

Tween TransformExtend::DoRotateZ(Transform* transform, float to, float timeAnimation, float delayTime,
                                 std::function<void()> onDone) {
  if (!transform) {
    LogMissing("DoRotateZ");
    return {};
  }
  Tweens::KillTarget(transform);
  // The target has x and y at 0, so a tilt about those axes is turned away along with the z
  // rotation.
  return Tweens::Rotate(transform, {0, 0, to}, timeAnimation * 0.7f)
      .SetEase(Ease::InOutCubic)
      .SetDelay(delayTime)
      .OnComplete(std::move(onDone));
}

Tween TransformExtend::DoShakeScreen(Transform* transform, float timeAnimation, float strength, float timeDelay,
                                     std::function<void()> onDone) {
  if (!transform) return {};
  // Running tweens are left alone, so the shake plays alongside whatever else is animating the
  // transform.
  return Tweens::ShakePosition(transform, timeAnimation, strength, 10, 90, true)
      .SetDelay(timeDelay)
      .OnComplete(std::move(onDone));
}

Tween TransformExtend::DoRotate(Transform* transform, float timeAnimation, int loop,
                                std::function<void()> onAnimationDone, bool resetLocal) {
  if (!transform) return {};
  // Comes before the reset, because a tween left running could write its own value over the zeroed
  // y and angle.
  Tweens::KillTarget(transform);
  if (resetLocal) {
    SetLocalY(transform, 0);
    SetLocalRotation2D(transform, 0);
  }
  // Relative and incremental loops add -360 each to where the last one ended, so loop 3 covers
  // -1080 in all. FastBeyond360 keeps the full turn; by the shortest way, start and end would be
  // the same angle and nothing would move.
  return Tweens::LocalRotate(transform, {0, 0, -360}, timeAnimation, engine::RotateMode::FastBeyond360)
      .SetRelative()
      .SetEase(Ease::Linear)
      .SetLoops(loop, engine::LoopType::Incremental)
      .OnComplete(std::move(onAnimationDone));
}

Tween TransformExtend::DoJump(Transform* transform, float timeAnimation, int loop, float detalY,
                              std::function<void()> onAnimationDone, bool resetLocal) {
  if (!transform) return {};
  Tweens::KillTarget(transform);
  if (resetLocal) {
    SetLocalY(transform, 0);
    SetLocalRotation2D(transform, 0);
  }
  // Yoyo counts each direction as one loop: 2 goes to detalY and back, 3 ends at detalY. The
  // target is an absolute local y, not an offset from the current one, so the starting height
  // decides how far the object travels.
  return Tweens::LocalMoveY(transform, detalY, timeAnimation)
      .SetLoops(loop, engine::LoopType::Yoyo)
      .OnComplete(std::move(onAnimationDone));
}

}  // namespace lumora
