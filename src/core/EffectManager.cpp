#include "core/EffectManager.h"

#include "platform/log/Log.h"

namespace lumora {

void EffectManager::Awake() { instance = this; }

void EffectManager::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

void EffectManager::SpawnEfxWin() {
  EffectManager* manager = instance.get();
  if (!manager) {
    engine::Log::Warning("[EffectManager] SpawnEfxWin: no EffectManager in the scene");
    return;
  }
  if (!manager->efxWin) {
    engine::Log::Warning("[EffectManager] SpawnEfxWin: efxWin is not set on '" + manager->name() + "'");
    return;
  }
  manager->efxWin->SetActive(true);
}

}  // namespace lumora
