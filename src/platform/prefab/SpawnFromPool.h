#pragma once
// Copies of a prefab through the engine's ObjectPool: a parked copy made from the same prefab
// is reused (reactivated under `parent`), else a new one is instantiated. Return copies with
// ObjectPool::Get().Recycle(object).
//
//   GameObject* star = SpawnFromPool(*starPrefab, &hud->transform());

#include "platform/prefab/Prefab.h"
#include "platform/scene/Transform.h"

namespace engine {

// Copies share the pool key Prefab::key() (its resource path, else its source).
GameObject* SpawnFromPool(const Prefab& prefab, Transform* parent = nullptr);

}  // namespace engine
