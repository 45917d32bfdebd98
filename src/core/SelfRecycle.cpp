/*
 * Counts an enabled object's remaining time down and returns it to the pool; OnEnable refills the
 * timer, so a reused object gets its full lifetime.
 */
#include "core/SelfRecycle.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ObjectPool.h"

namespace lumora {

void SelfRecycle::OnEnable() { currentTime = timeExist; }

void SelfRecycle::LateUpdate() {
  currentTime -= engine::Engine::Get().clock().deltaTime();
  // An object that is already inactive is not handed to the pool again.
  if (currentTime <= 0 && gameObject()->activeSelf()) engine::ObjectPool::Get().Recycle(gameObject());
}

}  // namespace lumora
