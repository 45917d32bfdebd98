#pragma once
// Hands SDL's mouse and touch events to the engine's pointer boundary (platform/input/
// PointerBoundary.h), which decides what they mean; the bot and replays enter there too, so
// the window's input takes the same path as theirs.
//
//   SDL event                           | enters the boundary as
//   left button down / up               | MouseDown / MouseUp at the mouse (window coordinates)
//   mouse motion                        | MouseMove (the boundary ignores it unless pressed)
//   other buttons                       | nothing
//   mouse events SDL made from touches  | nothing (the finger already counts)
//   finger down / motion / up           | FingerDown / FingerMove / FingerUp (0..1 of the surface)

#include <SDL2/SDL.h>

#include "platform/input/PointerBoundary.h"

namespace engine {

class PointerTranslator {
 public:
  explicit PointerTranslator(PointerBoundary& boundary) : boundary_(boundary) {}

  void SetSurface(int width, int height, float pixelScaleX = 1, float pixelScaleY = 1) {
    boundary_.SetSurface(width, height, pixelScaleX, pixelScaleY);
  }
  // Returns true when the event was a pointer event (handed on or ignored on purpose).
  bool Handle(const SDL_Event& event);
  // Ends a press without an Up (the window lost the pointer).
  void Cancel() { boundary_.Cancel(); }
  bool pressed() const { return boundary_.pressed(); }

 private:
  PointerBoundary& boundary_;
};

}  // namespace engine
