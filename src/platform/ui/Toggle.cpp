/*
 * Keeps an on/off state and calls its listeners when that state changes. Click goes through
 * SetIsOn, so taps and code share one notification path.
 */
#include "platform/ui/Toggle.h"

#include <exception>
#include <string>

#include "platform/log/Log.h"

namespace engine {

void Toggle::SetIsOn(bool value) {
  if (isOn_ == value) return;
  // Stored before the listeners run, so one that reads isOn() sees the new state.
  isOn_ = value;
  // A copy: a listener may add or remove listeners while we go through them.
  const std::vector<Listener> listeners = listeners_;
  for (const Listener& listener : listeners) {
    try {
      listener(value);
    } catch (const std::exception& e) {
      Log::Error("[Toggle] a listener of " + name() + " failed: " + e.what());
    } catch (...) {
      Log::Error("[Toggle] a listener of " + name() + " failed");
    }
  }
}

void Toggle::SetIsOnWithoutNotify(bool value) { isOn_ = value; }

void Toggle::Click() {
  if (interactable && isActiveAndEnabled()) SetIsOn(!isOn_);
}

void Toggle::AddListener(Listener listener) {
  // An empty std::function would throw when called, so it is not stored.
  if (listener) listeners_.push_back(std::move(listener));
}

}  // namespace engine
