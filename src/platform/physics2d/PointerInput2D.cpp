/*
 * Turns pointer events into handler calls on one pressed object. A Down picks the topmost collider
 * and stores its object in pressed_; later events go to that object without another hit test,
 * until Up or Cancel clears it. EarlyUpdate adds the drag for a frame without a Down or Move and
 * then resets the two per-frame flags, so it has to run after the frame's events were delivered.
 */
#include "platform/physics2d/PointerInput2D.h"

#include "platform/log/Log.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/physics2d/PointerHandler2D.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace engine {

PointerInput2D::PointerInput2D(Engine& engine) : input_(engine.Service<Input>()) { input_.AddListener(this); }

PointerInput2D::~PointerInput2D() { input_.RemoveListener(this); }

bool PointerInput2D::WorldPoint(Vector2 screen, Vector3& out) {
  const Camera* camera = Camera::main();
  if (!camera) {
    if (!warnedNoCamera_) {
      warnedNoCamera_ = true;
      Log::Warning("[PointerInput2D] no main camera in the scene: presses cannot reach 2D colliders");
    }
    return false;
  }
  out = camera->ScreenToWorldPoint(screen);
  return true;
}

void PointerInput2D::Send(GameObject& object, Call call, Vector3 world) {
  const auto components = object.components();  // a handler may add or remove components
  for (const auto& c : components) {
    if (!c->isActiveAndEnabled() || c->isDestroying()) continue;
    auto* handler = ComponentCast<PointerHandler2D>(c.get());
    if (!handler) continue;
    switch (call) {
      case Call::Down:
        CallHookSafely(*c, "OnPointerDown2D", [&](Component&) { handler->OnPointerDown2D(world); });
        break;
      case Call::Drag:
        CallHookSafely(*c, "OnPointerDrag2D", [&](Component&) { handler->OnPointerDrag2D(world); });
        break;
      case Call::Up:
        CallHookSafely(*c, "OnPointerUp2D", [&](Component&) { handler->OnPointerUp2D(world); });
        break;
    }
  }
}

bool PointerInput2D::OnPointer(const PointerEvent& event) {
  Vector3 world;
  switch (event.phase) {
    case PointerPhase::Down: {
      // A new Down drops a press that is still held, without an OnPointerUp2D for the old object.
      capturing_ = false;
      pressed_.reset();
      if (!WorldPoint(event.position, world)) return false;
      Collider2D* hit = Physics2D::OverlapPoint(world.xy());
      if (!hit) return false;
      capturing_ = true;
      pressed_ = hit->gameObject();
      pressedThisFrame_ = true;
      Send(*hit->gameObject(), Call::Down, world);
      return true;
    }
    case PointerPhase::Move:
      if (!capturing_) return false;
      draggedThisFrame_ = true;
      // capturing_ can outlast the object: once pressed_ is empty, the events of this press still
      // return true but reach no handler.
      if (GameObject* target = pressed_.get(); target && WorldPoint(event.position, world))
        Send(*target, Call::Drag, world);
      return true;
    case PointerPhase::Up:
    case PointerPhase::Cancel: {
      if (!capturing_) return false;
      // Cleared before the handler runs, so pressedObject() is already null inside OnPointerUp2D;
      // target still names the object for the call.
      capturing_ = false;
      const Ref<GameObject> target = pressed_;
      pressed_.reset();
      if (target && WorldPoint(event.position, world)) Send(*target.get(), Call::Up, world);
      return true;
    }
  }
  return false;
}

void PointerInput2D::EarlyUpdate() {
  // A Down or Move in this frame has already called the handlers, so another drag here would be
  // one too many.
  if (capturing_ && !pressedThisFrame_ && !draggedThisFrame_ && input_.GetPointer()) {
    Vector3 world;
    if (GameObject* target = pressed_.get(); target && WorldPoint(input_.pointerPosition(), world))
      Send(*target, Call::Drag, world);
  }
  pressedThisFrame_ = false;
  draggedThisFrame_ = false;
}

}  // namespace engine
