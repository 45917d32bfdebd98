#include "platform/input/Input.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/log/Log.h"

namespace engine {

Input& Input::Get() { return Engine::Get().Service<Input>(); }

void Input::AddListener(PointerListener* listener) {
  if (!listener || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
  // Stable by priority: among equal priorities the earlier registration runs first.
  const auto at = std::upper_bound(
      listeners_.begin(), listeners_.end(), listener,
      [](const PointerListener* a, const PointerListener* b) { return a->pointerPriority() < b->pointerPriority(); });
  listeners_.insert(at, listener);
}

void Input::RemoveListener(PointerListener* listener) { std::erase(listeners_, listener); }

void Input::EarlyUpdate() {
  down_ = false;
  up_ = false;
  // Events injected while listeners run (a bot reacting to a click) belong to the next frame.
  std::vector<PointerEvent> batch;
  batch.swap(queue_);
  for (PointerEvent event : batch) {
    // A cancel carries no position of its own: it happens where the finger was last seen.
    if (event.phase == PointerPhase::Cancel) event.position = position_;
    position_ = event.position;
    switch (event.phase) {
      case PointerPhase::Down:
        down_ = true;
        held_ = true;
        break;
      case PointerPhase::Up:
        up_ = true;
        held_ = false;
        break;
      case PointerPhase::Cancel:
        held_ = false;
        break;
      case PointerPhase::Move:
        break;
    }
    Deliver(event);
  }
}

void Input::Deliver(const PointerEvent& event) {
  // A listener may add or remove listeners while it runs: walk a snapshot and skip the ones
  // that left in the meantime.
  const std::vector<PointerListener*> snapshot = listeners_;
  for (PointerListener* listener : snapshot) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
    try {
      if (listener->OnPointer(event)) break;
    } catch (const std::exception& e) {
      Log::Error(std::string("[Input] pointer listener failed: ") + e.what());
    }
  }
}

}  // namespace engine
