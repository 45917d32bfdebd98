/*
 * Keeps lists of named pictures and resolves a name to a sprite on demand. LoadFolders fills the
 * lists with names and paths, Find picks an entry, and Entry::Get loads it. Get does not store the
 * loaded sprite in the entry, so each lookup by path goes through Resources again.
 */
#include "data/ThumbnailManager.h"

#include "platform/storage/Resources.h"

namespace lumora {

ThumbnailManager::Entry::Entry(Picture p) : picture(std::move(p)) {
  if (picture) name = picture->name;
}

ThumbnailManager::Entry::Entry(std::string n, std::string p) : name(std::move(n)), path(std::move(p)) {}

ThumbnailManager::Picture ThumbnailManager::Entry::Get() const {
  if (picture || path.empty()) return picture;
  return engine::Resources::Load<engine::Sprite>(path);  // cached there; a broken file is logged there
}

// The first picture stands in only for an unmatched name; a matched entry whose file cannot be
// read still gives nullptr.
ThumbnailManager::Picture ThumbnailManager::Find(const std::vector<Entry>& list, std::string_view key) {
  for (const Entry& e : list)
    if ((e.picture || !e.path.empty()) && e.name == key) return e.Get();
  return list.empty() ? nullptr : list.front().Get();
}

ThumbnailManager::Picture ThumbnailManager::getSpriteItem(std::string_view level, std::string_view step,
                                                          std::string_view index) const {
  // Level_3, 2 and 1 make Level_3_2_1. An empty part drops its underscore too.
  std::string key(level);
  if (!step.empty()) key += "_" + std::string(step);
  if (!index.empty()) key += "_" + std::string(index);
  return Find(thumbnailItem, key);
}

std::shared_ptr<ThumbnailManager> ThumbnailManager::LoadFolders() {
  auto catalogue = std::make_shared<ThumbnailManager>();
  auto fill = [](std::vector<Entry>& list, const char* folder) {
    const auto paths = engine::Resources::List<engine::Sprite>(folder);
    if (!paths) return;
    // The name is what follows the last slash; without a slash, npos + 1 wraps to 0 and the whole
    // path is kept.
    for (const std::string& path : *paths) list.emplace_back(path.substr(path.find_last_of('/') + 1), path);
  };
  fill(catalogue->thumbnailsLevel, kThumbnailsFolder);
  fill(catalogue->backgroundLevel, kBackgroundsFolder);
  fill(catalogue->beforeLevel, kBeforeFolder);
  fill(catalogue->thumbnailItem, kItemsFolder);
  return catalogue;
}

}  // namespace lumora
