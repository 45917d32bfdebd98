#pragma once
// The stage catalogue: every stage in play order with its level template name and background,
// and at run time which are unlocked, which is current, wins and steps already done.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/BaseAsset.h"
#include "data/StageData.h"

namespace lumora {

class StagesAsset : public BaseAsset<StageData> {
 public:
  std::string associatedSheetId;
  std::string associatedWorksheet;

  // The unlocked stages in catalogue order (the same records, not copies).
  std::vector<Item> stageSaveList() const;
  // Makes the stage with that index current if there is one; returns the current stage.
  Item StageSelect(int32_t index);
  Item MaxStageUnlock();
  Item StageStatus(int32_t index) const;
  Item FindStage(const std::string& name, int32_t indexMin, int32_t indexMax) const;
  // Moves to the first unlocked stage after the current one, if any; returns the current stage.
  Item Next();
  // Applies one saved stage: unlock, selection and wins of the authored stage with its level.
  void LoadLevelFromData(const StageData& stage);
  void AddLevel(int32_t maxLevel);
  void UpdateData(int32_t id, const std::string& level, const std::string& background);
  void ResetData() override;

  // --- Content ---
  // The catalogue of a content file ("config/stages.json"):
  //   {"unlockStarBase": 1, "unlockStarScale": 0.5, "associatedSheetId": "", "associatedWorksheet": "",
  //    "list": [{"name": "Level_1", "index": 0, "level": 1, "background": "bg_01",
  //              "unlockType": "Star", "unlockPrice": 0, "isUnlocked": true}, ...]}
  // A stage takes every field of StageData but `saveStep`; `unlockType` by name (None, Gold, Gem,
  // Ads, Star, All). Left out: `index` is the stage's position, `level` its position + 1, `id`
  // its name, the rest the record's defaults. A given `index` must equal the position. nullptr
  // and `error` ("/list/3/unlockType: ...") on anything else wrong.
  static std::shared_ptr<StagesAsset> FromJson(const nlohmann::json& doc, std::string* error = nullptr);
  // The catalogue built into the game, used when the content file is missing or broken:
  // kBuiltInStages stages "Level_1"... with backgrounds "bg_01".."bg_08" in turn, star prices
  // rising by 2 and every fifth stage unlocked by a rewarded video; only the first unlocked.
  static std::shared_ptr<StagesAsset> BuiltIn();
  static constexpr int32_t kBuiltInStages = 40;
};

}  // namespace lumora
