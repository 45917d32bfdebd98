#include "data/ThumbnailManager.h"

#include "platform/storage/Resources.h"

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

std::shared_ptr<ThumbnailManager> ThumbnailManager::LoadFolders() {
  auto catalogue = std::make_shared<ThumbnailManager>();
  auto fill = [](std::vector<Picture>& list, const char* folder) {
    if (auto pictures = engine::Resources::LoadAll<engine::Sprite>(folder)) list = std::move(*pictures);
  };
  fill(catalogue->thumbnailsLevel, kThumbnailsFolder);
  fill(catalogue->backgroundLevel, kBackgroundsFolder);
  fill(catalogue->beforeLevel, kBeforeFolder);
  fill(catalogue->thumbnailItem, kItemsFolder);
  return catalogue;
}

}  // namespace lumora
