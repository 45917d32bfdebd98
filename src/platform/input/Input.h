#pragma once
// The pointer, as one finger: the mouse and the first touch are the same pointer; a second
// finger is ignored. Backends (SDL window, headless runner, tests) queue raw events with
// Inject*; at the start of each frame (EarlyUpdate) the queue becomes this frame's state and
// the events are delivered to listeners in order: the UI first, then the world (colliders).
//
// Frame table for one press-drag-release, when events arrive between frames:
//   frame | event arrived before it | GetPointerDown | GetPointer | GetPointerUp | delivered
//   N     | Down at p               | true           | true       | false        | Down(p)
//   N+1   | Move to q               | false          | true       | false        | Move(q)
//   N+2   | Up at q                 | false          | false      | true         | Up(q)
// Listeners turn Moves into drags (EventSystem.h for the UI, PointerInput2D.h for colliders).
// Down and Up in the same frame both deliver, in order; GetPointerDown and GetPointerUp are then
// both true and GetPointer is false. Cancel (the window lost the finger) ends a press without
// an Up: GetPointer turns false, GetPointerUp stays false, listeners drop their capture.
// A listener that throws is logged and counts as not having taken the event.

#include <functional>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Engine.h"

namespace engine {

enum class PointerPhase { Down, Move, Up, Cancel };

struct PointerEvent {
  PointerPhase phase;
  Vector2 position;  // screen pixels, origin top-left
};

// A receiver of pointer events; returns true when it took the event (stops delivery).
// Each listener keeps its own capture: one that took a Down should also take the Move and Up
// events that follow it, so that a press never splits between the UI and the world.
class PointerListener {
 public:
  virtual ~PointerListener() = default;
  // Lower priority runs first: the UI registers at 0, the world at 100.
  virtual int pointerPriority() const = 0;
  virtual bool OnPointer(const PointerEvent& event) = 0;
};

class Input : public Subsystem {
 public:
  explicit Input(Engine& engine) : engine_(engine) {}
  static Input& Get();

  // --- Backends and tests (thread: main) ---
  void InjectDown(Vector2 screen) { Inject({PointerPhase::Down, screen}); }
  void InjectMove(Vector2 screen) { Inject({PointerPhase::Move, screen}); }
  void InjectUp(Vector2 screen) { Inject({PointerPhase::Up, screen}); }
  void Inject(PointerEvent event) { queue_.push_back(event); }

  // --- This frame's state ---
  bool GetPointerDown() const { return down_; }
  bool GetPointer() const { return held_; }
  bool GetPointerUp() const { return up_; }
  Vector2 pointerPosition() const { return position_; }

  void AddListener(PointerListener* listener);
  void RemoveListener(PointerListener* listener);

  void EarlyUpdate() override;

 private:
  void Deliver(const PointerEvent& event);
  Engine& engine_;
  std::vector<PointerEvent> queue_;
  std::vector<PointerListener*> listeners_;
  bool down_ = false, held_ = false, up_ = false;
  Vector2 position_{};
};

}  // namespace engine
