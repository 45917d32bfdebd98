#pragma once
// An on/off control. A tap (Click) flips it; SetIsOn changes it the same way from code. Either
// notifies the listeners with the new state, once per real change; SetIsOnWithoutNotify sets
// the state quietly (scene loading, restoring a saved choice before anyone listens).
//
//   toggle->AddListener([](bool on) { ... });
//   toggle->Click();            // off -> on, listeners get true
//   toggle->SetIsOn(true);      // already on: nothing happens
//
// A listener that throws is logged and the others still run. Listeners added during a
// notification hear from the next change on.

#include <functional>
#include <vector>

#include "platform/scene/Component.h"

namespace engine {

class Toggle : public Component {
 public:
  using Listener = std::function<void(bool)>;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool value);               // notifies on a change, exactly as a tap does
  void SetIsOnWithoutNotify(bool value);  // changes the state, tells nobody
  void Click();                           // a tap: flips the state if interactable

  void AddListener(Listener listener);
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  bool interactable = true;  // taps are ignored while false; SetIsOn still works

 private:
  bool isOn_ = true;
  std::vector<Listener> listeners_;
};

}  // namespace engine
