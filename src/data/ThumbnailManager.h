#pragma once
// The picture catalogue: stage thumbnails, backgrounds, before pictures and item pictures,
// found by asset name. A missing name never fails: the list's first picture stands in.
// The catalogue of the picture folders holds names only: a picture is read from the resource
// folders when it is first asked for (and its pixels decoded when first drawn), so the
// catalogue costs nothing for the pictures a run never shows.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Sprite.h"

namespace lumora {

class ThumbnailManager {
 public:
  using Picture = std::shared_ptr<engine::Sprite>;

  // One picture of a list: one in memory, or the resource path of one not read yet.
  struct Entry {
    Entry(Picture picture);  // NOLINT(google-explicit-constructor): a list of pictures reads as one
    Entry(std::string name, std::string path);
    std::string name;
    std::string path;
    Picture picture;
    Picture Get() const;  // the picture, read now when it is not in memory (nullptr: unreadable)
  };

  std::vector<Entry> thumbnailsLevel;  // named after the stage's name
  std::vector<Entry> backgroundLevel;  // "bg_ingame", and each stage's background key + "_bg"
  std::vector<Entry> beforeLevel;      // named after the stage's name (its level template)
  std::vector<Entry> thumbnailItem;    // stage name [+ "_" + step] [+ "_" + index]

  Picture getSpriteByLevel(std::string_view level) const { return Find(thumbnailsLevel, level); }
  Picture getBgByLevel(std::string_view level) const { return Find(backgroundLevel, std::string(level) + "_bg"); }
  Picture getGamePlayBg() const { return Find(backgroundLevel, "bg_ingame"); }
  Picture getBeforeByLevel(std::string_view level) const { return Find(beforeLevel, level); }
  Picture getSpriteItem(std::string_view level, std::string_view step, std::string_view index) const;

  // The picture named `key`, else the list's first picture, else none.
  static Picture Find(const std::vector<Entry>& list, std::string_view key);

  // The picture folders of the resource folders, one per list.
  static constexpr const char* kThumbnailsFolder = "images/thumbnails";
  static constexpr const char* kBackgroundsFolder = "images/backgrounds";
  static constexpr const char* kBeforeFolder = "images/before";
  static constexpr const char* kItemsFolder = "images/items";
  // A catalogue of every picture in those folders, named by file name without extension, in
  // path order; no file is read yet. A folder that does not exist (no pictures yet) leaves its
  // list empty.
  static std::shared_ptr<ThumbnailManager> LoadFolders();
};

}  // namespace lumora
