#pragma once
// The engine's skeleton data assets by name: "girl" is assets/skeletons/girl.json, loaded on
// first use and shared after, so every object and animation reference naming "girl" holds the
// same SkeletonData (which is how "the same skeleton asset" is told apart from another).
// A file that fails to load is logged each time it is asked for and yields nullptr.

#include <map>
#include <memory>
#include <string>

#include "platform/scene/Engine.h"

namespace engine {

class SkeletonData;

class SkeletonAssets : public Subsystem {
 public:
  explicit SkeletonAssets(Engine& engine) : engine_(engine) {}

  std::shared_ptr<const SkeletonData> Get(const std::string& name);
  // Registers data made elsewhere (tests, tools) under a name.
  void Add(const std::string& name, std::shared_ptr<const SkeletonData> data) { loaded_[name] = std::move(data); }
  void Clear() { loaded_.clear(); }

 private:
  Engine& engine_;
  std::map<std::string, std::shared_ptr<const SkeletonData>, std::less<>> loaded_;
};

}  // namespace engine
