/*
 * Caches skeleton data by name. Get stores an entry only after a successful load, so a failed name
 * is tried again on the next request.
 */
#include "platform/skeleton/SkeletonAssets.h"

#include "platform/skeleton/SkeletonData.h"

namespace engine {

std::shared_ptr<const SkeletonData> SkeletonAssets::Get(const std::string& name) {
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  auto data = SkeletonData::LoadFile(engine_.config().assetsDir / "skeletons" / (name + ".json"));
  if (!data) return nullptr;
  data->name = name;
  loaded_[name] = data;
  return data;
}

}  // namespace engine
