/*
 * Turns an SDL event into at most one raw pointer entry for the boundary, and tells the caller
 * whether it was a pointer event at all.
 */
#include "platform/sdl/PointerTranslator.h"

namespace engine {

namespace {
// Tests only for down and up and takes anything else as a move, so it must be given finger events
// only, as Handle does.
RawPointerKind FingerKind(Uint32 type) {
  if (type == SDL_FINGERDOWN) return RawPointerKind::FingerDown;
  if (type == SDL_FINGERUP) return RawPointerKind::FingerUp;
  return RawPointerKind::FingerMove;
}
}  // namespace

bool PointerTranslator::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Ignored presses still return true: they are pointer events, just not ones to hand on.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
      boundary_.Enter({e.type == SDL_MOUSEBUTTONDOWN ? RawPointerKind::MouseDown : RawPointerKind::MouseUp,
                       static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !boundary_.pressed()) return true;
      boundary_.Enter({RawPointerKind::MouseMove, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      boundary_.Enter({FingerKind(e.type), e.tfinger.x, e.tfinger.y, static_cast<int64_t>(e.tfinger.fingerId)});
      return true;
    default:
      return false;
  }
}

}  // namespace engine
