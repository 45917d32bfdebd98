/*
 * Joins the pool and the prefab: the prefab's key picks copies, Instantiate makes missing ones.
 */
#include "platform/prefab/SpawnFromPool.h"

#include "platform/scene/ObjectPool.h"

namespace engine {

GameObject* SpawnFromPool(const Prefab& prefab, Transform* parent) {
  return ObjectPool::Get().Spawn(prefab.key(), [&] { return prefab.Instantiate(parent); }, parent);
}

}  // namespace engine
