#pragma once
// Physical feedback: the haptics package's predefined patterns and the platform's standard
// vibration. Main thread.

namespace engine {

enum class HapticPreset {
  Selection,
  Success,
  Warning,
  Failure,
  LightImpact,
  MediumImpact,
  HeavyImpact,
  RigidImpact,
  SoftImpact
};
const char* HapticPresetName(HapticPreset preset);

class Haptics {
 public:
  virtual ~Haptics() = default;
  // `allowFallBackToVibrate`: a device without haptics vibrates instead; `alsoRumble`: game
  // controllers rumble too; `controllerId` -1: no particular controller.
  virtual void PlayPreset(HapticPreset preset, bool allowFallBackToVibrate, bool alsoRumble, int controllerId) = 0;
  // One standard vibration of the device.
  virtual void Vibrate() = 0;
};

}  // namespace engine
