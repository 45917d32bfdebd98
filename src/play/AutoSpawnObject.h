#pragma once
// Spawns short-lived copies of `spawnObj` at `spawnPos` while `isSpawning` is set (the razor's
// shaved hairs). Each frame the frame's game time adds to `currentTime`; once it reaches
// `spawnTime`, one copy is made under `spawnParent` at `spawnPos`'s world position (and
// `spawnTime` taken off), to be destroyed `liveTime` seconds of game time later. At most one
// copy per frame: a spawnTime shorter than a frame spawns every frame and the backlog grows.
// `currentTime` is kept while spawning is off, so switching on again continues the count.

#include <memory>
#include <string>

#include "platform/prefab/Prefab.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace lumora {

class AutoSpawnObject : public engine::Component {
 public:
  std::shared_ptr<engine::Prefab> spawnObj;    // what is spawned
  engine::Ref<engine::Transform> spawnParent;  // parent of every copy (a scene root if unset)
  engine::Ref<engine::Transform> spawnPos;     // where copies appear (this object if unset)
  float spawnTime = 0.1f;                      // seconds between two spawns
  float liveTime = 1;                          // seconds each copy lives
  bool isSpawning = false;
  float currentTime = 0;  // time accumulated towards the next spawn

  void startSpawn() { isSpawning = true; }
  void stopSpawn() { isSpawning = false; }

  void Update() override;

  std::string TypeName() const override { return "AutoSpawnObject"; }

 private:
  void Spawn();
  bool warnedNoTemplate_ = false;
};

}  // namespace lumora
