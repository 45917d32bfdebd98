#include "data/ThumbnailManager.h"

namespace lumora {

ThumbnailManager::Picture ThumbnailManager::Find(const std::vector<Picture>& list, std::string_view key) {
  for (const Picture& p : list)
    if (p && p->name == key) return p;
  return list.empty() ? nullptr : list.front();
}

ThumbnailManager::Picture ThumbnailManager::getSpriteItem(std::string_view level, std::string_view step,
                                                          std::string_view index) const {
  std::string key(level);
  if (!step.empty()) key += "_" + std::string(step);
  if (!index.empty()) key += "_" + std::string(index);
  return Find(thumbnailItem, key);
}

}  // namespace lumora
