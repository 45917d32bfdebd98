/*
 * Keeps one registered manager and activates its win object on request.
 */
#include "core/EffectManager.h"

#include "platform/log/Log.h"

namespace lumora {

void EffectManager::Awake() { State().instance = this; }

void EffectManager::OnDestroy() {
  // Only the registered manager clears the slot: if B woke after A, destroying A leaves B
  // registered.
  if (State().instance.get() == this) State().instance.reset();
}

void EffectManager::SpawnEfxWin() {
  EffectManager* manager = State().instance.get();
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
