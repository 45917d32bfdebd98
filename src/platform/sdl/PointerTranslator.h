#pragma once
// Turns SDL's mouse and touch events into the engine's one pointer. The window feeds it what
// SDL reports; the headless runner feeds it events it builds itself, so injected input takes
// the same path as real input.
//
//   event                               | pointer
//   left button down (no press yet)     | Down at the mouse
//   mouse motion while the left is held | Move
//   left button up                      | Up
//   first finger down (no press yet)    | Down at the finger
//   motion / lift of that finger        | Move / Up
//   any other finger, other buttons     | ignored (one finger plays)
//   mouse events SDL made from touches  | ignored (the finger already counts)
//   Cancel() (focus lost mid-press)     | Cancel
//
// Positions: mouse events are in window coordinates, scaled by `pixelScale` to the drawable's
// pixels (a high-density display); touches are 0..1 of the surface and multiplied by its size.

#include <SDL2/SDL.h>

#include "platform/input/Input.h"

namespace engine {

class PointerTranslator {
 public:
  explicit PointerTranslator(Input& input) : input_(input) {}

  void SetSurface(int width, int height, float pixelScaleX = 1, float pixelScaleY = 1) {
    width_ = width;
    height_ = height;
    scaleX_ = pixelScaleX;
    scaleY_ = pixelScaleY;
  }
  // Returns true when the event was a pointer event (taken or ignored on purpose).
  bool Handle(const SDL_Event& event);
  // Ends a press without an Up (the window lost the pointer).
  void Cancel();
  bool pressed() const { return source_ != Source::None; }

 private:
  enum class Source { None, Mouse, Finger };
  Vector2 MousePoint(int x, int y) const;
  Vector2 FingerPoint(float x, float y) const;

  Input& input_;
  Source source_ = Source::None;
  SDL_FingerID finger_ = 0;
  Vector2 last_{};
  int width_ = 540, height_ = 960;
  float scaleX_ = 1, scaleY_ = 1;
};

}  // namespace engine
