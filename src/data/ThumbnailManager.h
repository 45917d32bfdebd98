#pragma once
// The picture catalogue: stage thumbnails, backgrounds, before pictures and item pictures,
// found by asset name. A missing name never fails: the list's first picture stands in.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Sprite.h"

namespace lumora {

class ThumbnailManager {
 public:
  using Picture = std::shared_ptr<engine::Sprite>;

  std::vector<Picture> thumbnailsLevel;  // named after the stage's name
  std::vector<Picture> backgroundLevel;  // "bg_ingame", and each stage's background key + "_bg"
  std::vector<Picture> beforeLevel;      // named after the stage's background key
  std::vector<Picture> thumbnailItem;    // stage name [+ "_" + step] [+ "_" + index]

  Picture getSpriteByLevel(std::string_view level) const { return Find(thumbnailsLevel, level); }
  Picture getBgByLevel(std::string_view level) const { return Find(backgroundLevel, std::string(level) + "_bg"); }
  Picture getGamePlayBg() const { return Find(backgroundLevel, "bg_ingame"); }
  Picture getBeforeByLevel(std::string_view level) const { return Find(beforeLevel, level); }
  Picture getSpriteItem(std::string_view level, std::string_view step, std::string_view index) const;

  // The picture named `key`, else the list's first picture, else none.
  static Picture Find(const std::vector<Picture>& list, std::string_view key);

  // The picture folders of the resource folders, one per list.
  static constexpr const char* kThumbnailsFolder = "images/thumbnails";
  static constexpr const char* kBackgroundsFolder = "images/backgrounds";
  static constexpr const char* kBeforeFolder = "images/before";
  static constexpr const char* kItemsFolder = "images/items";
  // A catalogue of every picture in those folders, named by file name without extension, in
  // path order. A folder that does not exist (no pictures yet) leaves its list empty.
  static std::shared_ptr<ThumbnailManager> LoadFolders();
};

}  // namespace lumora
