#pragma once
// The one place where pointer input enters the engine. The window (SDL's mouse and touch
// events), the headless runner, the bot and a replayed recording all hand their low-level
// events here, as a mouse or a finger would make them; the boundary turns them into the
// engine's one pointer (Input) and shows each to the recorder, if one listens.
//
//   event entering                        | pointer
//   mouse down (no press yet)             | Down at the mouse
//   mouse move while the mouse is pressed | Move
//   mouse up (the mouse was pressed)      | Up
//   first finger down (no press yet)      | Down at the finger
//   move / lift of that finger            | Move / Up
//   any other finger                      | ignored (one finger plays)
//   mouse events while a finger presses   | ignored, and fingers while the mouse presses
//   Cancel (the window lost the press)    | Cancel, when something was pressed
//
// Positions: mouse events are in window coordinates, multiplied by the pixel scale into the
// drawable's pixels (a high-density display); fingers are 0..1 of the surface and multiplied by
// its size. Only the left mouse button is a mouse event here: the window leaves out the rest.

#include <cstdint>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Engine.h"

namespace engine {

class Input;

enum class RawPointerKind : uint8_t { MouseDown, MouseMove, MouseUp, FingerDown, FingerMove, FingerUp, Cancel };

struct RawPointerEvent {
  RawPointerKind kind = RawPointerKind::MouseMove;
  float x = 0, y = 0;  // mouse: window coordinates; finger: 0..1 of the surface
  int64_t finger = 0;  // fingers only
  bool operator==(const RawPointerEvent&) const = default;
};

// Sees what crossed the boundary: each event as it enters, and the start of every frame.
class PointerTap {
 public:
  virtual ~PointerTap() = default;
  virtual void OnPointerEntered(const RawPointerEvent& event) = 0;
  // Called at the start of each engine frame, before input is delivered, with the real
  // seconds the frame was given (Clock::realDeltaGiven).
  virtual void OnFrameStart(double realDelta) = 0;
};

class PointerBoundary : public Subsystem {
 public:
  explicit PointerBoundary(Engine& engine);
  static PointerBoundary& Get();

  // The surface in drawable pixels, and drawable pixels per window coordinate.
  void SetSurface(int width, int height, float pixelScaleX = 1, float pixelScaleY = 1);
  int width() const { return width_; }
  int height() const { return height_; }

  // Main thread. The engine sees the event at the start of the next frame.
  void Enter(const RawPointerEvent& event);
  void Cancel() { Enter({RawPointerKind::Cancel}); }
  bool pressed() const { return source_ != Source::None; }

  // The window coordinates a mouse uses to point at a drawable pixel (the inverse of the scale).
  Vector2 WindowPointFor(Vector2 pixel) const;
  // The drawable pixel a mouse at window coordinates `window` points at.
  Vector2 PixelPointFor(Vector2 window) const { return MousePoint(window.x, window.y); }

  // One tap at a time (the recorder); null to stop. The tap must outlive its registration.
  void SetTap(PointerTap* tap) { tap_ = tap; }

  void EarlyUpdate() override;

 private:
  enum class Source { None, Mouse, Finger };
  Vector2 MousePoint(float x, float y) const;
  Vector2 FingerPoint(float x, float y) const;

  Engine& engine_;
  Input& input_;
  PointerTap* tap_ = nullptr;
  Source source_ = Source::None;
  int64_t finger_ = 0;
  Vector2 last_{};
  int width_ = 540, height_ = 960;
  float scaleX_ = 1, scaleY_ = 1;
};

}  // namespace engine
