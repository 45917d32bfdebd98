/*
 * Builds the stage list, either parsed from JSON or generated in code, and then tracks progress on
 * it. Both builders number stages by position, so index order and list order agree, and the scans
 * for the next or the last unlocked stage lean on that. Saved progress is laid over the finished
 * list, matched by level number. Records are shared pointers, so a change made through a returned
 * stage shows in the catalogue too. Scans over the list skip null entries.
 */
#include "data/StagesAsset.h"

#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/JsonFields.h"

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

// Scans from the back, so the result is the last unlocked entry even when locked stages lie before
// it. With nothing unlocked it falls back to the current stage.
StagesAsset::Item StagesAsset::MaxStageUnlock() {
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it && (*it)->isUnlocked) return *it;
  return Current();
}

// Unlike StageSelect, this leaves the selection alone, and an unknown index gives the first stage
// rather than the current one. An empty list gives nullptr.
StagesAsset::Item StagesAsset::StageStatus(int32_t index) const {
  if (Item s = GetCurrent(index)) return s;
  return list.empty() ? nullptr : list.front();
}

// Both bounds are inclusive. UpdateData can give several stages the same name, so the range
// narrows the search and the first match in list order wins.
StagesAsset::Item StagesAsset::FindStage(const std::string& name, int32_t indexMin, int32_t indexMax) const {
  for (const Item& s : list)
    if (s && s->name == name && s->index >= indexMin && s->index <= indexMax) return s;
  return nullptr;
}

StagesAsset::Item StagesAsset::Next() {
  const Item now = Current();
  // With no current stage, -1 lets index 0 qualify.
  const int32_t from = now ? now->index : -1;
  // With stages 0, 3 and 6 unlocked and 3 current, this stops at 6. From 6 nothing qualifies and
  // the selection stays.
  for (const Item& s : list)
    if (s && s->isUnlocked && s->index > from) {
      SetCurrent(s);
      break;
    }
  return Current();
}

// The matched stage is unlocked whatever the saved record's own flag says. Saved steps and
// background are not taken over, and a level the catalogue lacks is ignored silently.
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
  // Counting starts after the existing entries: 40 stages and a maxLevel of 42 add Level_41 and
  // Level_42, while a maxLevel of 40 or less adds nothing.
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
    // Leaves a list that is present but empty, unlike the null of a fresh record.
    list[n]->saveStep.emplace();
  }
  Log::Info("Reset Level ");
}

namespace {

constexpr std::pair<const char*, UnlockType> kUnlockTypes[] = {
    {"None", UnlockType::None}, {"Gold", UnlockType::Gold}, {"Gem", UnlockType::Gem},
    {"Ads", UnlockType::Ads},   {"Star", UnlockType::Star}, {"All", UnlockType::All},
};

}  // namespace

// All or nothing: an exception from any field drops the half-built catalogue, and its text becomes
// the error.
std::shared_ptr<StagesAsset> StagesAsset::FromJson(const nlohmann::json& doc, std::string* error) {
  try {
    auto asset = std::make_shared<StagesAsset>();
    JsonFields f(doc, "");
    f.Int("unlockStarBase", asset->unlockStarBase);
    f.Float("unlockStarScale", asset->unlockStarScale);
    f.String("associatedSheetId", asset->associatedSheetId);
    f.String("associatedWorksheet", asset->associatedWorksheet);
    const nlohmann::json* list = f.Find("list");
    if (!list) JsonFields::Fail("/list", "missing: the catalogue needs its stages");
    if (!list->is_array()) JsonFields::Fail("/list", "expected an array of stages");
    for (size_t i = 0; i < list->size(); ++i) {
      const std::string at = "/list/" + std::to_string(i);
      JsonFields g((*list)[i], at);
      auto s = std::make_shared<StageData>();
      s->index = static_cast<int32_t>(i);
      s->level = static_cast<int32_t>(i) + 1;
      g.String("name", s->name);
      // Must sit between the two reads: the name is known by now, and an explicit id can still
      // replace it.
      s->id = s->name;
      g.String("id", s->id);
      g.String("idThumb", s->idThumb);
      g.Int("index", s->index);
      // An entry third in the list (i = 2) that says index 5 is refused. The level has no such
      // check and may differ from the position.
      if (s->index != static_cast<int32_t>(i))
        JsonFields::Fail(g.PointerOf("index"), std::to_string(s->index) + ", but the stage is number " +
                                                   std::to_string(i) + " of the list (indexes run 0, 1, 2, ...)");
      g.String("description", s->description);
      if (const nlohmann::json* t = g.Find("unlockType")) {
        bool known = false;
        for (const auto& [name, type] : kUnlockTypes)
          if (t->is_string() && t->get<std::string>() == name) {
            s->unlockType = type;
            known = true;
          }
        if (!known)
          JsonFields::Fail(g.PointerOf("unlockType"), (t->is_string() ? "unknown unlock type \"" + t->get<std::string>() + "\""
                                                                      : std::string("expected the name of an unlock type")) +
                                                          " (None, Gold, Gem, Ads, Star or All)");
      }
      g.Int("unlockPrice", s->unlockPrice);
      g.Bool("isUnlocked", s->isUnlocked);
      g.Bool("isSelected", s->isSelected);
      g.Int("count", s->count);
      g.Int("countHit", s->countHit);
      g.Int("unlockPay", s->unlockPay);
      g.Int("level", s->level);
      g.Int("successCount", s->successCount);
      g.String("background", s->background);
      g.Done();
      asset->list.push_back(std::move(s));
    }
    f.Done();
    return asset;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

std::shared_ptr<StagesAsset> StagesAsset::BuiltIn() {
  auto asset = std::make_shared<StagesAsset>();
  for (int32_t i = 0; i < kBuiltInStages; ++i) {
    auto s = std::make_shared<StageData>();
    s->name = "Level_" + std::to_string(i + 1);
    s->id = s->name;
    s->idThumb = s->name;
    s->index = i;
    s->level = i + 1;
    char background[16];
    // Backgrounds cycle through eight: i = 7 gives bg_08 and i = 8 starts again at bg_01.
    std::snprintf(background, sizeof background, "bg_%02d", i % 8 + 1);
    s->background = background;
    // True for i = 4, 9, 14 and so on, which cost one video. The others cost 2 * i stars, so i = 3
    // costs 6 and i = 5 costs 10.
    const bool byVideo = i % 5 == 4;
    s->unlockType = byVideo ? UnlockType::Ads : UnlockType::Star;
    s->unlockPrice = byVideo ? 1 : 2 * i;
    s->isUnlocked = i == 0;
    asset->list.push_back(std::move(s));
  }
  return asset;
}

}  // namespace lumora
