#pragma once
// Haptics in test mode: every pattern and vibration goes to "haptics.jsonl".

#include "platform/services/Haptics.h"
#include "platform/services/Services.h"

namespace engine {

class StandInHaptics : public Haptics {
 public:
  explicit StandInHaptics(Services& services) : services_(services) {}
  void PlayPreset(HapticPreset preset, bool allowFallBackToVibrate, bool alsoRumble, int controllerId) override;
  void Vibrate() override;

  int presetsPlayed() const { return presets_; }
  int vibrations() const { return vibrations_; }

 private:
  Services& services_;
  int presets_ = 0;
  int vibrations_ = 0;
};

}  // namespace engine
