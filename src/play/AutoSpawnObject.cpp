/*
 * A game-time timer in Update calls Spawn, which creates a copy, places it and books its
 * destruction in one go, so no list of living copies is kept.
 */
#include "play/AutoSpawnObject.h"

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace lumora {

void AutoSpawnObject::Update() {
  if (!isSpawning) return;
  currentTime += engine::Engine::Get().clock().deltaTime();
  if (currentTime < spawnTime) return;
  // Subtracting rather than zeroing keeps the overshoot: with spawnTime 0.1, a total of 0.112
  // leaves 0.012 towards the next copy.
  currentTime -= spawnTime;
  Spawn();
}

void AutoSpawnObject::Spawn() {
  if (!spawnObj) {
    if (!warnedNoTemplate_)
      engine::Log::Warning("[AutoSpawnObject] " + transform()->Path() + ": no spawnObj set, nothing is spawned");
    warnedNoTemplate_ = true;
    return;
  }
  engine::GameObject* copy = spawnObj->Instantiate(spawnParent.get());
  if (!copy) return;  // Instantiate has said why
  const engine::Transform* at = spawnPos ? spawnPos.get() : transform();
  copy->transform().SetPosition(at->position());
  engine::GameObject::Destroy(copy, liveTime);
}

}  // namespace lumora
