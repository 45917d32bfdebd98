#pragma once
// The set of live objects of one engine and the per-frame passes over their components.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/scene/GameObject.h"

namespace engine {

class Engine;

class Scene {
 public:
  explicit Scene(Engine& engine) : engine_(engine) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return engine_; }

  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  std::vector<GameObject*> roots() const;
  size_t objectCount() const { return objects_.size(); }
  GameObject* Find(std::string_view name) const;  // first active object with that name

  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (c && !c->isDestroying() && (includeInactive || c->isActiveAndEnabled()))
        if (auto* t = ComponentCast<T>(c)) out.push_back(t);
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : components_)
      if (c && !c->isDestroying() && (includeInactive || c->isActiveAndEnabled()))
        if (auto* t = ComponentCast<T>(c)) return t;
    return nullptr;
  }

  // Deferred to the end of the frame (FlushDestroyed).
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  void DestroyAfter(GameObject* object, double gameSeconds);
  // Destroys every object not marked DontDestroyOnLoad, at once (a scene change).
  void Clear();

  // --- Frame passes (the engine's frame loop calls these) ---
  void RunStarts();
  void RunUpdates();
  void RunLateUpdates();
  void FlushDestroyed();
  void BroadcastApplicationPause(bool paused);
  void BroadcastApplicationFocus(bool focused);
  void BroadcastApplicationQuit();

 private:
  friend class GameObject;
  friend class Component;
  void Register(Component* c);
  void QueueStart(Component* c) { pendingStart_.push_back(c); }
  void MarkDestroying(GameObject* object);
  void Release(GameObject* object);
  template <class Fn>
  void ForEachLive(Fn&& fn);

  Engine& engine_;
  std::vector<std::shared_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order; nullptr where one was released
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Object>> destroyQueue_;
  struct Timed {
    Ref<GameObject> object;
    double at;
  };
  std::vector<Timed> timedDestroy_;
};

// Logs one error line naming the component, its object and the hook that failed.
void ReportHookFailure(const Component& c, const char* hook, const char* what);

// Calls a hook, turning anything it throws into one error line; the caller goes on.
template <class Fn>
void CallHookSafely(Component& c, const char* hook, Fn&& call) {
  try {
    call(c);
  } catch (const std::exception& e) {
    ReportHookFailure(c, hook, e.what());
  } catch (...) {
    ReportHookFailure(c, hook, "unknown failure");
  }
}

}  // namespace engine
