/*
 * Plays a success haptic through the platform service when a manager is registered and its switch
 * allows it.
 */
#include "audio/VibrateManager.h"

#include "platform/services/Haptics.h"
#include "platform/services/Services.h"

namespace lumora {

void VibrateManager::Awake() { State().instance = this; }

void VibrateManager::Haptic() {
  // Looked up on each call, so calling before any Awake is harmless.
  VibrateManager* self = State().instance.get();
  if (!self) return;
  const engine::Toggle* toggle = self->vibrateToggle.get();
  if (toggle && !toggle->isOn()) return;
  engine::Services::Get().haptics().PlayPreset(engine::HapticPreset::Success, /*allowFallBackToVibrate=*/false,
                                               /*alsoRumble=*/false, /*controllerId=*/-1);
}

}  // namespace lumora
