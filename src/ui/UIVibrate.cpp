/*
 * Attaches the vibration only in Start, so restoring a saved "on" in Awake triggers none.
 */
#include "ui/UIVibrate.h"

#include "platform/services/Haptics.h"
#include "platform/services/Services.h"

namespace lumora {

void UIVibrate::Start() {
  UIToggle::Start();
  OnChangedAction([](bool isOn) {
    if (isOn) engine::Services::Get().haptics().Vibrate();
  });
}

}  // namespace lumora
