/*
 * Turns skeleton text into shared data and answers lookups by name on it. LoadFile reads the file
 * and hands its text to the logging Parse, which calls the Parse that returns the error and does
 * the reading through SkeletonJson. Bones and slots are found through the name maps, skins and
 * animations by walking their lists. A failed load or a name not found gives null or -1.
 */
#include "platform/skeleton/SkeletonData.h"

#include <fstream>
#include <sstream>

#include "platform/log/Log.h"
#include "platform/skeleton/SkeletonJson.h"

namespace engine {

// Looks in this skin only, with no fall back to "default". The result points into the skin's own
// map.
const Attachment* Skin::Find(int slot, std::string_view attachment) const {
  if (slot < 0 || static_cast<size_t>(slot) >= slots.size()) return nullptr;
  const auto& map = slots[static_cast<size_t>(slot)];
  auto it = map.find(attachment);
  return it == map.end() ? nullptr : &it->second;
}

std::shared_ptr<SkeletonData> SkeletonData::LoadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error(path.string() + ": cannot open the skeleton file");
    return nullptr;
  }
  std::ostringstream text;
  // An empty file inserts nothing and leaves the text empty, which Parse then gets to judge.
  text << in.rdbuf();
  auto data = Parse(text.str(), path.string());
  if (data) data->name = path.stem().string();
  return data;
}

std::shared_ptr<SkeletonData> SkeletonData::Parse(std::string_view json, const std::string& source) {
  std::string error;
  auto data = Parse(json, source, error);
  if (!data) Log::Error(error);
  return data;
}

std::shared_ptr<SkeletonData> SkeletonData::Parse(std::string_view json, const std::string& source,
                                                  std::string& error) {
  auto data = SkeletonJson::Read(json, source, error);
  if (data) data->name = std::filesystem::path(source).stem().string();
  return data;
}

int SkeletonData::BoneIndex(std::string_view n) const {
  const auto it = boneIndex.find(n);
  return it == boneIndex.end() ? -1 : it->second;
}

int SkeletonData::SlotIndex(std::string_view n) const {
  const auto it = slotIndex.find(n);
  return it == slotIndex.end() ? -1 : it->second;
}

const BoneData* SkeletonData::FindBone(std::string_view n) const {
  const int i = BoneIndex(n);
  // The pointer stays valid only while `bones` is not resized.
  return i < 0 ? nullptr : &bones[static_cast<size_t>(i)];
}

const SlotData* SkeletonData::FindSlot(std::string_view n) const {
  const int i = SlotIndex(n);
  return i < 0 ? nullptr : &slots[static_cast<size_t>(i)];
}

const Skin* SkeletonData::FindSkin(std::string_view n) const {
  for (const auto& s : skins)
    if (s->name == n) return s.get();
  return nullptr;
}

const Animation* SkeletonData::FindAnimation(std::string_view n) const {
  for (const auto& a : animations)
    if (a->name == n) return a.get();
  return nullptr;
}

}  // namespace engine
