#pragma once
// Switches on the win effect. The last EffectManager to wake is the one SpawnEfxWin uses.

#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace lumora {

class EffectManager;

// The class-wide state of EffectManager, one per run of the game (engine::ClassState).
struct EffectManagerState {
  engine::Ref<EffectManager> instance;
};

class EffectManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> efxWin;  // the win effect, set on the component

  // Activates the registered manager's efxWin; logs a warning when there is nothing to show.
  static void SpawnEfxWin();

  void Awake() override;
  void OnDestroy() override;

 private:
  static EffectManagerState& State() { return engine::ClassState<EffectManagerState>(); }
};

}  // namespace lumora
