#include "platform/sdl/PointerTranslator.h"

namespace engine {

Vector2 PointerTranslator::MousePoint(int x, int y) const {
  return {static_cast<float>(x) * scaleX_, static_cast<float>(y) * scaleY_};
}

Vector2 PointerTranslator::FingerPoint(float x, float y) const {
  return {x * static_cast<float>(width_), y * static_cast<float>(height_)};
}

bool PointerTranslator::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      if (e.button.button == SDL_BUTTON_LEFT && source_ == Source::None) {
        source_ = Source::Mouse;
        last_ = MousePoint(e.button.x, e.button.y);
        input_.InjectDown(last_);
      }
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      if (source_ == Source::Mouse) {
        last_ = MousePoint(e.motion.x, e.motion.y);
        input_.InjectMove(last_);
      }
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      if (e.button.button == SDL_BUTTON_LEFT && source_ == Source::Mouse) {
        source_ = Source::None;
        last_ = MousePoint(e.button.x, e.button.y);
        input_.InjectUp(last_);
      }
      return true;
    case SDL_FINGERDOWN:
      if (source_ == Source::None) {
        source_ = Source::Finger;
        finger_ = e.tfinger.fingerId;
        last_ = FingerPoint(e.tfinger.x, e.tfinger.y);
        input_.InjectDown(last_);
      }
      return true;
    case SDL_FINGERMOTION:
      if (source_ == Source::Finger && e.tfinger.fingerId == finger_) {
        last_ = FingerPoint(e.tfinger.x, e.tfinger.y);
        input_.InjectMove(last_);
      }
      return true;
    case SDL_FINGERUP:
      if (source_ == Source::Finger && e.tfinger.fingerId == finger_) {
        source_ = Source::None;
        last_ = FingerPoint(e.tfinger.x, e.tfinger.y);
        input_.InjectUp(last_);
      }
      return true;
    default:
      return false;
  }
}

void PointerTranslator::Cancel() {
  if (source_ == Source::None) return;
  source_ = Source::None;
  input_.Inject({PointerPhase::Cancel, last_});
}

}  // namespace engine
