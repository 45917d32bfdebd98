/*
 * Reduces mouse and finger events to one pointer that is handed on to Input. A press claims
 * source_, and until that press ends, moves and releases count only from the device that made it.
 * Raw coordinates become drawable pixels before Input sees them. The tap is shown events ahead of
 * this filtering, so it also receives the ones that are then ignored.
 */
#include "platform/input/PointerBoundary.h"

#include "platform/input/Input.h"

namespace engine {

PointerBoundary::PointerBoundary(Engine& engine) : engine_(engine), input_(engine.Service<Input>()) {}

PointerBoundary& PointerBoundary::Get() { return Engine::Get().Service<PointerBoundary>(); }

void PointerBoundary::SetSurface(int width, int height, float pixelScaleX, float pixelScaleY) {
  width_ = width;
  height_ = height;
  // A scale of zero or less becomes 1, because WindowPointFor divides by it.
  scaleX_ = pixelScaleX > 0 ? pixelScaleX : 1;
  scaleY_ = pixelScaleY > 0 ? pixelScaleY : 1;
}

Vector2 PointerBoundary::MousePoint(float x, float y) const { return {x * scaleX_, y * scaleY_}; }

// On a 540 by 960 surface, a finger at 0.5, 0.25 lands on pixel 270, 240.
Vector2 PointerBoundary::FingerPoint(float x, float y) const {
  return {x * static_cast<float>(width_), y * static_cast<float>(height_)};
}

Vector2 PointerBoundary::WindowPointFor(Vector2 pixel) const { return {pixel.x / scaleX_, pixel.y / scaleY_}; }

void PointerBoundary::Enter(const RawPointerEvent& e) {
  if (tap_) tap_->OnPointerEntered(e);
  switch (e.kind) {
    case RawPointerKind::MouseDown:
      if (source_ != Source::None) return;
      source_ = Source::Mouse;
      last_ = MousePoint(e.x, e.y);
      input_.InjectDown(last_);
      return;
    case RawPointerKind::MouseMove:
      if (source_ != Source::Mouse) return;
      last_ = MousePoint(e.x, e.y);
      input_.InjectMove(last_);
      return;
    case RawPointerKind::MouseUp:
      if (source_ != Source::Mouse) return;
      // The press is released before Input is called, so pressed() is already false during
      // InjectUp.
      source_ = Source::None;
      last_ = MousePoint(e.x, e.y);
      input_.InjectUp(last_);
      return;
    case RawPointerKind::FingerDown:
      if (source_ != Source::None) return;
      source_ = Source::Finger;
      finger_ = e.finger;
      last_ = FingerPoint(e.x, e.y);
      input_.InjectDown(last_);
      return;
    case RawPointerKind::FingerMove:
      if (source_ != Source::Finger || e.finger != finger_) return;
      last_ = FingerPoint(e.x, e.y);
      input_.InjectMove(last_);
      return;
    case RawPointerKind::FingerUp:
      if (source_ != Source::Finger || e.finger != finger_) return;
      source_ = Source::None;
      last_ = FingerPoint(e.x, e.y);
      input_.InjectUp(last_);
      return;
    case RawPointerKind::Cancel:
      if (source_ == Source::None) return;
      source_ = Source::None;
      // Cancel() builds its event with x and y left at 0, so the last known position is sent
      // instead.
      input_.Inject({PointerPhase::Cancel, last_});
      return;
  }
}

void PointerBoundary::EarlyUpdate() {
  if (tap_) tap_->OnFrameStart(engine_.clock().realDeltaGiven());
}

}  // namespace engine
