#pragma once
// The loaded, shared and immutable description of one skeleton (one file of
// assets/skeletons): bones, slots in draw order, skins of attachments and animations. Any
// number of Skeleton instances pose the same data. The file format is described in README.md.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math/Math.h"
#include "platform/skeleton/Animation.h"
#include "platform/skeleton/Attachment.h"

namespace engine {

struct BoneData {
  std::string name;
  int index = 0;
  int parent = -1;                                           // index of the parent bone (always lower), -1 for a root
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // setup pose, local to the parent
};

struct SlotData {
  std::string name;
  int index = 0;  // also the draw order: lower draws first (further back)
  int bone = 0;
  std::string attachment;  // setup attachment name; empty: nothing shown
  Color color = Color::White();
};

// Attachments by slot and name. The skin "default" is always there (maybe empty); a skeleton
// looks names up in its current skin first, then in "default".
class Skin {
 public:
  std::string name;
  std::vector<std::map<std::string, Attachment, std::less<>>> slots;  // one map per slot index

  const Attachment* Find(int slot, std::string_view attachment) const;
};

class SkeletonData {
 public:
  // --- Loading ---
  // Reads a skeleton file. On any fault: logs one error naming the file, a JSON pointer to the
  // place and what is wrong, and returns nullptr.
  static std::shared_ptr<SkeletonData> LoadFile(const std::filesystem::path& path);
  // The same from text; `source` names it in the error.
  static std::shared_ptr<SkeletonData> Parse(std::string_view json, const std::string& source);
  // The same, handing the error text back instead of logging it.
  static std::shared_ptr<SkeletonData> Parse(std::string_view json, const std::string& source, std::string& error);

  // --- Contents ---
  std::string name;  // the file's stem ("girl" for assets/skeletons/girl.json)
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<std::unique_ptr<Skin>> skins;  // skins[0] is "default"
  std::vector<std::unique_ptr<Animation>> animations;

  const BoneData* FindBone(std::string_view name) const;
  const SlotData* FindSlot(std::string_view name) const;
  const Skin* FindSkin(std::string_view name) const;
  const Skin& defaultSkin() const { return *skins.front(); }
  const Animation* FindAnimation(std::string_view name) const;
  int BoneIndex(std::string_view name) const;  // -1 if none
  int SlotIndex(std::string_view name) const;  // -1 if none

  // Name -> index, filled by the reader alongside `bones` and `slots` (a skeleton of many
  // bones must not be searched bone by bone).
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using NameIndex = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;
  NameIndex boneIndex;
  NameIndex slotIndex;
};

}  // namespace engine
