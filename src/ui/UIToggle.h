#pragma once
// The persistent on/off switch behind the sound, music and vibration settings. It makes an
// engine Toggle remember its state across runs in the preferences, under the name of its
// object (1 = on, 0 = off; the scene's state when nothing is saved yet), shows one of two
// pictures for the state, and lets other parts read the state and hear its changes.
//
//   musicSwitch->OnChangedAction([](bool on) { ... });
//   if (UIToggle* last = UIToggle::State().instance.get(); last && last->isOn()) ...
//
// A switch without a Toggle does nothing at all. A Button on the same object flips it on each
// tap. The vibration switch derives from this one.

#include <functional>

#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Toggle.h"

namespace lumora {

class UIToggle;

// The class-wide state of UIToggle, one per run of the game (engine::ClassState).
struct UIToggleState {
  engine::Ref<UIToggle> instance;  // the switch created last
};

class UIToggle : public engine::Component {
 public:
  // --- Settings (scene data) ---
  engine::Ref<engine::Toggle> toggle;         // the Toggle on the same object when not set
  bool autoSaveLoad = true;                   // load from and save to the preferences
  engine::Ref<engine::GameObject> toggleOn;   // shown while on
  engine::Ref<engine::GameObject> toggleOff;  // shown while off

  static UIToggleState& State() { return engine::ClassState<UIToggleState>(); }

  // The control's state (false without a control). Setting it notifies exactly as a tap does.
  bool isOn() const;
  void SetIsOn(bool value);

  // Adds `action` as a listener of the control's changes; ignored without control or action.
  virtual void OnChangedAction(std::function<void(bool)> action);
  // The switch's own listener: saves the state, swaps the pictures, logs "<name> True|False".
  virtual void OnValueChanged(bool isOn);

  void Awake() override;  // registers, finds the control, restores the saved state
  void Start() override;  // listens to the control, shows the picture of the state

 protected:
  void ShowState(bool isOn);
};

}  // namespace lumora
