/*
 * Moves a tool between the finger, its home and a point moveDistance away from home. originPos is
 * the shared anchor: Start takes it from the scene, NewOriginPos replaces it, and the return, the
 * fall and the fly-away work from it rather than from the current position, so it must be set
 * before they run. The finger handlers are tied together by isLock and isDragging.
 */
#include "play/DragDrop.h"

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "model/Util.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/tween/Tweens.h"

namespace lumora {

namespace {
constexpr float kFallSpeed = 25;    // world units per second of the fall-in
constexpr float kFlySpeed = 15;     // world units per second of the fly-away
constexpr float kFlyDelay = 0.5f;   // the tool lingers this long before it flies
constexpr float kBackDelay = 0.1f;  // a dropped tool waits this long (real time) before going home
}  // namespace

// --- Lifecycle ---

void DragDrop::Start() {
  originPos = transform()->position();
  isPlaying = true;
}

// --- Finger ---

void DragDrop::OnPointerDown2D(engine::Vector3 world) {
  if (isLock) return;
  isDragging = true;
  mouseDragStartPosition = world;
  spriteDragStartPosition = transform()->position();
}

void DragDrop::OnPointerDrag2D(engine::Vector3 world) {
  if (isLock || !isDragging || !isPlaying) return;
  // Measured from the press, not added up per event, so the grabbed spot stays under the finger:
  // tool at x 5, pressed at 2, finger now at 3 gives 6.
  transform()->SetPosition(spriteDragStartPosition + (world - mouseDragStartPosition));
}

void DragDrop::OnPointerUp2D(engine::Vector3 /*world*/) {
  if (isLock) return;
  isDragging = false;
  alreadyPlaySound = false;
  if (!autoBack) return;
  // Posted before the return is scheduled, so the tool still stands where it was dropped when the
  // event goes out.
  EventDispatcher::Instance().PostEvent(EventID::CheckDrag, gameObject());
  engine::Ref<DragDrop> self(this);
  engine::Tweens::DelayedCall(kBackDelay, [self] {
    if (self) self->BackToOriginPos(0);
  });
}

// --- Moves ---

void DragDrop::NewOriginPos() { originPos = transform()->position(); }

void DragDrop::BackToOriginPos(float time) {
  if (time != 0)
    engine::Tweens::Move(transform(), originPos, time);
  else
    transform()->SetPosition(originPos);
  if (engine::SkeletonAnimation* skeleton = SkeletonAnim()) Util::DisplaySpineAnim("idle", skeleton, false);
}

float DragDrop::DisplayToolFall(bool skip) {
  if (!skip) SoundManager::PlayBattle("item_tren_troi_roi_xuong", false);
  transform()->SetPosition({originPos.x, originPos.y + moveDistance, 0});
  // With the default moveDistance of 30 the fall takes 30 / 25 = 1.2 s.
  const float d = skip ? 0 : moveDistance / kFallSpeed;
  if (d == 0)
    transform()->SetPosition(originPos);  // a skipped fall lands at once, not a frame later
  else
    engine::Tweens::Move(transform(), originPos, d).SetEase(engine::Ease::OutQuad);
  return d;
}

float DragDrop::DisplayToolFlyAway(bool skip) {
  // The target starts at home: home (2, 1) with type 4 and distance 30 gives (32, 1, 0). For an
  // unlisted type it stays home itself.
  engine::Vector3 target{originPos.x, originPos.y, 0};
  switch (flyAwayType) {
    case 1:
      target.y += moveDistance;
      break;
    case 2:
      target.y -= moveDistance;
      break;
    case 3:
      target.x -= moveDistance;
      break;
    case 4:
      target.x += moveDistance;
      break;
    default:
      break;
  }
  const float d = skip ? 0 : moveDistance / kFlySpeed;
  engine::Tweens::Move(transform(), target, d).SetEase(engine::Ease::OutQuad).SetDelay(kFlyDelay);
  return d;
}

void DragDrop::Lock(bool lock) { isLock = lock; }

engine::SkeletonAnimation* DragDrop::SkeletonAnim() const {
  return gameObject()->GetComponentInChildren<engine::SkeletonAnimation>(true);
}

}  // namespace lumora
