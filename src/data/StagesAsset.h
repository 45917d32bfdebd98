#pragma once
// The stage catalogue: every stage in play order with its level template name and background,
// and at run time which are unlocked, which is current, wins and steps already done.

#include <string>
#include <vector>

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
};

}  // namespace lumora
