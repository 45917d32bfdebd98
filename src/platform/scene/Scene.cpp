/*
 * Owns the scene's objects and drives component hooks through each frame. Destroy only marks and
 * queues; FlushDestroyed later runs the final hooks and frees the memory. Each object and
 * component stores its slot in a registry, and released slots are set to nullptr, so indices stay
 * valid while hooks run. FlushDestroyed closes the gaps at its end and renumbers the rest.
 * RunStarts has to precede the update passes, which skip components that haven't started.
 */
#include "platform/scene/Scene.h"

#include <algorithm>
#include <string>

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"

namespace engine {

void ReportHookFailure(const Component& c, const char* hook, const char* what) {
  Log::Error("[" + c.TypeName() + "] " + hook + " on '" + c.name() + "' failed: " + what);
}

Scene::~Scene() {
  // roots() returns a copy, so Release can empty slots in objects_ during the loop.
  for (GameObject* root : roots()) Release(root);
  objects_.clear();
  components_.clear();
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
  std::shared_ptr<GameObject> object(new GameObject(*this, std::move(name)));
  GameObject* raw = object.get();
  raw->sceneIndex_ = objects_.size();
  objects_.push_back(std::move(object));
  if (parent) raw->transform().SetParent(parent, false);
  return raw;
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o && !o->transform().parent()) out.push_back(o.get());
  return out;
}

GameObject* Scene::Find(std::string_view name) const {
  // Walks in creation order, so among active objects with the same name the oldest wins.
  for (const auto& o : objects_)
    if (o && !o->isDestroying() && o->name() == name && o->activeInHierarchy()) return o.get();
  return nullptr;
}

void Scene::Register(Component* c) {
  // The registry holds plain pointers, since the GameObject owns the component. The slot must
  // therefore be emptied before the component is freed.
  c->sceneIndex_ = components_.size();
  components_.push_back(c);
}

void Scene::MarkDestroying(GameObject* object) {
  object->destroying_ = true;
  for (auto& c : object->components_) c->destroying_ = true;
  // The whole subtree is marked at once, so lookups and update passes skip it for the rest of the
  // frame, and a later Destroy on a child isn't queued again.
  for (Transform* child : object->transform().children()) MarkDestroying(child->gameObject());
}

void Scene::Destroy(GameObject* object) {
  if (!object || object->isDestroying()) return;
  MarkDestroying(object);
  destroyQueue_.push_back(Ref<Object>(object));
}

void Scene::Destroy(Component* component) {
  if (!component || component->isDestroying()) return;
  component->destroying_ = true;
  destroyQueue_.push_back(Ref<Object>(component));
}

void Scene::DestroyAfter(GameObject* object, double gameSeconds) {
  if (!object) return;
  // With the clock at 10.0 and a delay of 2.5, the object falls due at 12.5.
  timedDestroy_.push_back({object, engine_.clock().time() + gameSeconds});
}

// Covers only OnDisable and the routines. The callers clear live_ and run OnDestroy themselves.
static void DisableAndDestroy(Component& c) {
  if (c.isActiveAndEnabled()) {
    CallHookSafely(c, "OnDisable", [](Component& x) { x.OnDisable(); });
  }
  c.StopAllRoutines();
}

void Scene::Release(GameObject* object) {
  // OnDisable for the whole subtree first (parents first), then OnDestroy, then free.
  std::vector<GameObject*> subtree{object};
  // The list grows while it is walked, level by level, so every parent stands before its children.
  for (size_t i = 0; i < subtree.size(); ++i)
    for (Transform* child : subtree[i]->transform().children()) subtree.push_back(child->gameObject());
  for (GameObject* o : subtree) {
    o->destroying_ = true;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      c.destroying_ = true;
      DisableAndDestroy(c);
      c.live_ = false;
    }
  }
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      // A component that never became active had no Awake, so it gets no OnDestroy either.
      if (c.awoken_) CallHookSafely(c, "OnDestroy", [](Component& x) { x.OnDestroy(); });
      // Stops again, in case OnDestroy started a routine.
      c.StopAllRoutines();
      if (c.sceneIndex_ < components_.size() && components_[c.sceneIndex_] == &c) components_[c.sceneIndex_] = nullptr;
    }
  // Without this, a parent that survives would keep a pointer to a freed child.
  object->transform().DetachFromParent();
  // Unlink the whole subtree before freeing any of it, then free children before parents.
  std::vector<std::shared_ptr<GameObject>> keep;
  for (GameObject* o : subtree)
    if (o->sceneIndex_ < objects_.size() && objects_[o->sceneIndex_].get() == o) {
      // Ownership moves into keep in parent-first order, and popping from the back reverses it: A,
      // B, C are freed as C, B, A.
      keep.push_back(std::move(objects_[o->sceneIndex_]));
      objects_[o->sceneIndex_] = nullptr;
    }
  while (!keep.empty()) keep.pop_back();
}

void Scene::Clear() {
  // Only the root's flag is read, so a persistent object below an ordinary root goes with that
  // root.
  for (GameObject* root : roots())
    if (!root->persistent()) {
      MarkDestroying(root);
      Release(root);
    }
  FlushDestroyed();
}

void Scene::FlushDestroyed() {
  const double now = engine_.clock().time();
  // Due objects pass through Destroy into the queue below and are released in this same call. The
  // small margin absorbs rounding in the summed frame times: at 12.4999995 an object due at 12.5
  // already goes. The index moves on only when nothing was erased.
  for (size_t i = 0; i < timedDestroy_.size();) {
    if (!timedDestroy_[i].object) {
      timedDestroy_.erase(timedDestroy_.begin() + static_cast<long>(i));
    } else if (now + 1e-6 >= timedDestroy_[i].at) {
      Destroy(timedDestroy_[i].object.get());
      timedDestroy_.erase(timedDestroy_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  while (!destroyQueue_.empty()) {
    std::vector<Ref<Object>> batch;
    // Hooks may call Destroy during the loop. Swapping sends those requests to a fresh queue,
    // which the outer loop handles in its next round.
    batch.swap(destroyQueue_);
    for (const Ref<Object>& ref : batch) {
      Object* obj = ref.get();
      // Already freed, for instance as part of a subtree released earlier in the batch.
      if (!obj) continue;
      if (auto* go = dynamic_cast<GameObject*>(obj)) {
        Release(go);
      } else if (auto* c = dynamic_cast<Component*>(obj)) {
        // Read up front, because the erase below can free the component.
        GameObject* owner = c->gameObject();
        DisableAndDestroy(*c);
        c->live_ = false;
        if (c->awoken_) CallHookSafely(*c, "OnDestroy", [](Component& x) { x.OnDestroy(); });
        c->StopAllRoutines();
        if (c->sceneIndex_ < components_.size() && components_[c->sceneIndex_] == c) components_[c->sceneIndex_] = nullptr;
        auto& list = owner->components_;
        list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }), list.end());
      }
    }
  }
  // Compact the registries, keeping creation order.
  if (std::find(components_.begin(), components_.end(), nullptr) != components_.end()) {
    std::erase(components_, nullptr);
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->sceneIndex_ = i;
  }
  if (std::find(objects_.begin(), objects_.end(), nullptr) != objects_.end()) {
    std::erase(objects_, nullptr);
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->sceneIndex_ = i;
  }
}

void Scene::RunStarts() {
  // Start may create components that want Start too; they run in the same pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i].get();
    // A component that is inactive now is dropped from the queue; PropagateActivation queues it
    // again when its object is reactivated. One queued twice is stopped by started_.
    if (!c || c->started_ || !c->isActiveAndEnabled() || c->isDestroying()) continue;
    c->started_ = true;
    CallHookSafely(*c, "Start", [](Component& x) { x.Start(); });
  }
  pendingStart_.clear();
}

template <class Fn>
void Scene::ForEachLive(Fn&& fn) {
  // The count is fixed at the start, so components added by a hook wait for a later pass. The
  // second bound keeps the index in range if a hook shrinks the registry through Clear.
  const size_t n = components_.size();
  for (size_t i = 0; i < n && i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && c->live_ && c->started_ && !c->isDestroying()) fn(*c);
  }
}

void Scene::RunUpdates() {
  ForEachLive([](Component& c) { CallHookSafely(c, "Update", [](Component& x) { x.Update(); }); });
}

void Scene::RunLateUpdates() {
  // A component created during this frame's Update pass has not started yet, so its first
  // LateUpdate comes in the next frame at the earliest.
  ForEachLive([](Component& c) { CallHookSafely(c, "LateUpdate", [](Component& x) { x.LateUpdate(); }); });
}

void Scene::BroadcastApplicationPause(bool paused) {
  // Inactive components and those still waiting for Start don't hear the change and are not told
  // later by this code.
  ForEachLive([paused](Component& c) {
    CallHookSafely(c, "OnApplicationPause", [paused](Component& x) { x.OnApplicationPause(paused); });
  });
}

void Scene::BroadcastApplicationFocus(bool focused) {
  ForEachLive([focused](Component& c) {
    CallHookSafely(c, "OnApplicationFocus", [focused](Component& x) { x.OnApplicationFocus(focused); });
  });
}

void Scene::BroadcastApplicationQuit() {
  ForEachLive([](Component& c) { CallHookSafely(c, "OnApplicationQuit", [](Component& x) { x.OnApplicationQuit(); }); });
}

}  // namespace engine
