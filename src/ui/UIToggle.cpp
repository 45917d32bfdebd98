/*
 * Restores the saved value into the engine Toggle in Awake, then lets Start attach the switch's
 * own listener, after which a change of the control runs OnValueChanged. The restore comes before
 * that listener exists, so it is not written back or logged, and Start has to draw the first
 * picture itself.
 */
#include "ui/UIToggle.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/storage/Preferences.h"

namespace lumora {

bool UIToggle::isOn() const {
  const engine::Toggle* control = toggle.get();
  return control && control->isOn();
}

void UIToggle::SetIsOn(bool value) {
  if (engine::Toggle* control = toggle.get()) control->SetIsOn(value);
}

void UIToggle::OnChangedAction(std::function<void(bool)> action) {
  if (engine::Toggle* control = toggle.get(); control && action) control->AddListener(std::move(action));
}

void UIToggle::Awake() {
  State().instance = this;
  if (!toggle) toggle = gameObject()->GetComponent<engine::Toggle>();
  engine::Toggle* control = toggle.get();
  if (!control || !autoSaveLoad) return;
  const int saved = engine::Preferences::Get().GetInt(name(), control->isOn() ? 1 : 0);
  // Only 1 counts as on: a stored 2 would switch the control off.
  control->SetIsOn(saved == 1);
}

void UIToggle::Start() {
  engine::Toggle* control = toggle.get();
  if (!control) return;
  engine::Ref<UIToggle> self(this);
  // A button on the switch's object is what the finger taps: each tap flips the switch.
  if (auto* button = gameObject()->GetComponent<engine::Button>()) {
    // The listeners hold Refs and look them up on each call, so a call that finds nothing there is
    // skipped.
    const engine::Ref<engine::Toggle> target(control);
    button->onClick.AddListener([target] {
      if (engine::Toggle* t = target.get()) t->Click();
    });
  }
  control->AddListener([self](bool on) {
    if (UIToggle* live = self.get()) live->OnValueChanged(on);
  });
  ShowState(control->isOn());
}

void UIToggle::OnValueChanged(bool on) {
  if (autoSaveLoad) {
    auto& prefs = engine::Preferences::Get();
    prefs.SetInt(name(), on ? 1 : 0);
    prefs.Save();
  }
  ShowState(on);
  engine::Log::Info(name() + " " + (on ? "True" : "False"));
}

void UIToggle::ShowState(bool on) {
  if (engine::GameObject* shown = toggleOn.get()) shown->SetActive(on);
  if (engine::GameObject* hidden = toggleOff.get()) hidden->SetActive(!on);
}

}  // namespace lumora
