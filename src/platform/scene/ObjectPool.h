#pragma once
// Reuse of short-lived scene objects (effects, spawned items). Recycle deactivates an object
// and parks it under the pool's own root object, which survives scene changes; Spawn hands a
// parked copy with the same key back (reactivated, under the given parent) or makes a new one.
//
//   GameObject* star = ObjectPool::Get().Spawn("Star", [] { return MakeStar(); }, &hud->transform());
//   ...
//   ObjectPool::Get().Recycle(star);
//
// An object the pool made keeps its key; any other object is parked under its name. A reused
// object keeps its local position, rotation and scale; set them after Spawn. Parked objects
// that were destroyed meanwhile are skipped.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace engine {

class ObjectPool : public Subsystem {
 public:
  explicit ObjectPool(Engine& engine) : engine_(engine) {}
  // The pool of the running engine.
  static ObjectPool& Get();

  // A parked copy with `key`, or a new object from `make`; active and under `parent` (at the
  // scene root for nullptr). nullptr, with an error, when `make` makes nothing.
  GameObject* Spawn(const std::string& key, const std::function<GameObject*()>& make, Transform* parent = nullptr);
  // Deactivates the object and parks it for reuse. Null, dying or already parked: nothing.
  // While the engine shuts down both calls do nothing (Spawn returns nullptr).
  void Recycle(GameObject* object);

  // --- Counts (tests and diagnostics) ---
  size_t ParkedCount() const;                        // live parked objects, every key
  size_t ParkedCount(const std::string& key) const;  // live parked objects with that key
  size_t madeCount() const { return made_; }         // objects `make` produced
  size_t reusedCount() const { return reused_; }     // Spawn calls served from the pool
  bool IsParked(const GameObject* object) const;
  // The persistent object parked copies live under (created on first use).
  Transform& Root();

 private:
  struct Origin {
    Ref<GameObject> object;
    std::string key;
  };
  bool IsParkedHere(const GameObject* object, const std::string& key) const;
  void ForgetDeadOrigins();

  Engine& engine_;
  Ref<GameObject> root_;
  std::unordered_map<std::string, std::vector<Ref<GameObject>>> parked_;
  std::unordered_map<const GameObject*, Origin> origins_;  // objects the pool made, by address
  size_t originsAtLastSweep_ = 0;
  size_t made_ = 0;
  size_t reused_ = 0;
};

}  // namespace engine
