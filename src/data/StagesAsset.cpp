#include "data/StagesAsset.h"

namespace lumora {

using engine::Log;

std::vector<StagesAsset::Item> StagesAsset::stageSaveList() const {
  std::vector<Item> out;
  for (const Item& s : list)
    if (s && s->isUnlocked) out.push_back(s);
  return out;
}

StagesAsset::Item StagesAsset::StageSelect(int32_t index) {
  if (Item s = GetCurrent(index)) SetCurrent(s);
  return Current();
}

StagesAsset::Item StagesAsset::MaxStageUnlock() {
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it && (*it)->isUnlocked) return *it;
  return Current();
}

StagesAsset::Item StagesAsset::StageStatus(int32_t index) const {
  if (Item s = GetCurrent(index)) return s;
  return list.empty() ? nullptr : list.front();
}

StagesAsset::Item StagesAsset::FindStage(const std::string& name, int32_t indexMin, int32_t indexMax) const {
  for (const Item& s : list)
    if (s && s->name == name && s->index >= indexMin && s->index <= indexMax) return s;
  return nullptr;
}

StagesAsset::Item StagesAsset::Next() {
  const Item now = Current();
  const int32_t from = now ? now->index : -1;
  for (const Item& s : list)
    if (s && s->isUnlocked && s->index > from) {
      SetCurrent(s);
      break;
    }
  return Current();
}

void StagesAsset::LoadLevelFromData(const StageData& stage) {
  for (const Item& s : list) {
    if (!s || s->level != stage.level) continue;
    s->isUnlocked = true;
    s->isSelected = stage.isSelected;
    s->successCount = stage.successCount;
    if (stage.isSelected) StageSelect(s->index);
    return;
  }
}

void StagesAsset::AddLevel(int32_t maxLevel) {
  for (int32_t n = static_cast<int32_t>(list.size()) + 1; n <= maxLevel; ++n) {
    auto s = std::make_shared<StageData>();
    s->name = "Level_" + std::to_string(n);
    s->id = s->name;
    s->level = n;
    list.push_back(std::move(s));
  }
}

void StagesAsset::UpdateData(int32_t id, const std::string& level, const std::string& background) {
  for (const Item& s : list)
    if (s && s->index == id) {
      s->name = level;
      s->id = level;
      s->background = background;
      return;
    }
  Log::Info("Update Failed Level " + std::to_string(id));
}

void StagesAsset::ResetData() {
  BaseAsset<StageData>::ResetData();
  for (size_t n = 0; n < list.size(); ++n) {
    if (!list[n]) continue;
    list[n]->index = static_cast<int32_t>(n);
    list[n]->level = static_cast<int32_t>(n) + 1;
    list[n]->isUnlocked = n == 0;
    list[n]->successCount = 0;
    list[n]->saveStep.emplace();
  }
  Log::Info("Reset Level ");
}

}  // namespace lumora
