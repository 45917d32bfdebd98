#pragma once
// The success haptic of a won level, unless the player switched vibration off:
//
//   VibrateManager::Haptic();   // the game core, on a win
//
// Vibration is on when the manager has no vibration switch, or its switch is on. The switch is
// the control under the settings screen's UIVibrate (which keeps its state across runs); the
// manager reads the control, so it needs nothing of the UI folder. The manager created last is
// the one used; without one Haptic does nothing.

#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Toggle.h"

namespace lumora {

class VibrateManager;

// The class-wide state of VibrateManager, one per run of the game (engine::ClassState).
struct VibrateManagerState {
  engine::Ref<VibrateManager> instance;  // the manager created last
};

class VibrateManager : public engine::Component {
 public:
  engine::Ref<engine::Toggle> vibrateToggle;  // the settings screen's vibration switch, may be absent

  static VibrateManagerState& State() { return engine::ClassState<VibrateManagerState>(); }

  static void Haptic();

  void Awake() override;
  std::string TypeName() const override { return "VibrateManager"; }
};

}  // namespace lumora
