/*
 * Keeps finished objects inactive under one persistent root and hands them out again by key.
 * Recycle finds the key, deactivates the object, moves it under the root and stores a weak handle;
 * Spawn pops handles until one is still parked, and calls the factory if none is. Handles can go
 * stale while stored, so they are checked when used rather than when an object dies.
 */
#include "platform/scene/ObjectPool.h"

#include "platform/log/Log.h"

namespace engine {

ObjectPool& ObjectPool::Get() { return Engine::Get().Service<ObjectPool>(); }

Transform& ObjectPool::Root() {
  GameObject* root = root_.get();
  if (!root || root->isDestroying()) {
    // Whatever was parked went with the old root.
    parked_.clear();
    root = engine_.scene().CreateObject("ObjectPool");
    root->DontDestroyOnLoad();
    root_ = root;
  }
  return root->transform();
}

bool ObjectPool::IsParked(const GameObject* object) const {
  // The hierarchy decides, not the lists: an object that was activated or moved elsewhere by hand
  // no longer counts as parked.
  return object && root_ && !object->isDestroying() && object->transform().parent() == &root_->transform() &&
         !object->activeSelf();
}

bool ObjectPool::IsParkedHere(const GameObject* object, const std::string& key) const {
  if (!IsParked(object)) return false;
  const auto found = parked_.find(key);
  if (found == parked_.end()) return false;
  for (const Ref<GameObject>& ref : found->second)
    if (ref.get() == object) return true;
  return false;
}

GameObject* ObjectPool::Spawn(const std::string& key, const std::function<GameObject*()>& make, Transform* parent) {
  if (engine_.shuttingDown()) return nullptr;
  if (auto found = parked_.find(key); found != parked_.end()) {
    std::vector<Ref<GameObject>>& list = found->second;
    while (!list.empty()) {
      GameObject* object = list.back().get();
      list.pop_back();
      if (!IsParked(object)) continue;  // destroyed, or taken out of the pool by hand
      // Moved before activation, so OnEnable already sees the new parent.
      object->transform().SetParent(parent, false);
      object->SetActive(true);
      ++reused_;
      return object;
    }
  }
  GameObject* object = make ? make() : nullptr;
  if (!object) {
    Log::Error("[ObjectPool] Spawn: nothing to reuse and nothing made for '" + key + "'");
    return nullptr;
  }
  ++made_;
  // Assignment also replaces a stale entry left by a dead object at the same address.
  origins_[object] = Origin{object, key};
  // The limit grows with the survivors, which keeps sweeps rare: the first runs at 65 entries, and
  // if 100 survive a sweep, the next runs at 265.
  if (origins_.size() > 2 * originsAtLastSweep_ + 64) ForgetDeadOrigins();
  if (parent && object->transform().parent() != parent) object->transform().SetParent(parent, false);
  object->SetActive(true);
  return object;
}

void ObjectPool::Recycle(GameObject* object) {
  // At shutdown everything goes anyway, and the scene takes no new root.
  if (!object || object->isDestroying() || object == root_.get() || engine_.shuttingDown()) return;
  std::string key = object->name();
  if (const auto found = origins_.find(object); found != origins_.end()) {
    // The address may belong to a later object than the one the pool made.
    if (found->second.object.get() == object)
      key = found->second.key;
    else
      origins_.erase(found);
  }
  if (IsParkedHere(object, key)) return;
  // Disabled where it stands, then moved: its OnDisable still sees its old parent.
  object->SetActive(false);
  // Root() must run before the handle is stored, because it clears parked_ when it has to build a
  // new root.
  object->transform().SetParent(&Root(), false);
  parked_[key].push_back(object);
}

size_t ObjectPool::ParkedCount(const std::string& key) const {
  const auto found = parked_.find(key);
  if (found == parked_.end()) return 0;
  size_t count = 0;
  for (const Ref<GameObject>& ref : found->second)
    if (IsParked(ref.get())) ++count;
  return count;
}

size_t ObjectPool::ParkedCount() const {
  size_t count = 0;
  for (const auto& [key, list] : parked_) count += ParkedCount(key);
  return count;
}

void ObjectPool::ForgetDeadOrigins() {
  // A dead handle reads as nullptr and so never equals its address key.
  std::erase_if(origins_, [](const auto& entry) { return entry.second.object.get() != entry.first; });
  originsAtLastSweep_ = origins_.size();
}

}  // namespace engine
