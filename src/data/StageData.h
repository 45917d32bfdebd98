#pragma once
// Stages (levels) as the player's progress keeps them, and the root of the data file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/SaveData.h"

namespace lumora {

// One makeover step already done in the current attempt of a stage.
struct StageStepData {
  int32_t index = 0;  // position of the step in the level's step list
  int32_t step = 0;   // the treatment (a MakeupStep value)
  bool operator==(const StageStepData&) const = default;
};

struct StageData : SaveData {
  int32_t level = 0;         // the number shown to the player; 1 for the first stage
  int32_t successCount = 0;  // wins of this stage
  std::optional<std::string> background;              // null in a fresh record
  std::optional<std::vector<StageStepData>> saveStep;  // null in a fresh record
  bool operator==(const StageData&) const = default;
};

// The root of "GameData.gd". Stages are shared with the catalogue that saved them.
struct GameData {
  std::vector<std::shared_ptr<StageData>> stages;
  int32_t typeMap = -1;
  bool isSetupRemoteConfig = false;
};

}  // namespace lumora
