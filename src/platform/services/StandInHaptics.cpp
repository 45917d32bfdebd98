/*
 * Counts each preset and vibration request and writes it as one JSON line to the haptics log; the
 * counters are what presetsPlayed and vibrations return.
 */
#include "platform/services/StandInHaptics.h"

namespace engine {

const char* HapticPresetName(HapticPreset preset) {
  switch (preset) {
    case HapticPreset::Selection:
      return "Selection";
    case HapticPreset::Success:
      return "Success";
    case HapticPreset::Warning:
      return "Warning";
    case HapticPreset::Failure:
      return "Failure";
    case HapticPreset::LightImpact:
      return "LightImpact";
    case HapticPreset::MediumImpact:
      return "MediumImpact";
    case HapticPreset::HeavyImpact:
      return "HeavyImpact";
    case HapticPreset::RigidImpact:
      return "RigidImpact";
    case HapticPreset::SoftImpact:
      return "SoftImpact";
  }
  // Reached only by a value that matches none of the cases, which is then named like Success.
  return "Success";
}

// The fallback, rumble and controller arguments are recorded and have no other effect here, so a
// preset that allows falling back to vibration does not raise vibrations_.
void StandInHaptics::PlayPreset(HapticPreset preset, bool allowFallBackToVibrate, bool alsoRumble, int controllerId) {
  ++presets_;
  services_.events().Append(Services::kHapticsFile, services_.events()
                                                        .Begin()
                                                        .Add("event", "preset")
                                                        .Add("preset", HapticPresetName(preset))
                                                        .Add("fallBackToVibrate", allowFallBackToVibrate)
                                                        .Add("rumble", alsoRumble)
                                                        .Add("controller", controllerId));
}

void StandInHaptics::Vibrate() {
  ++vibrations_;
  services_.events().Append(Services::kHapticsFile, services_.events().Begin().Add("event", "vibrate"));
}

}  // namespace engine
