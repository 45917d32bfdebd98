#pragma once
// The owner of the player's progress for the whole run: the stage catalogue, the picture
// catalogue, the tunable settings and the record written to "GameData.gd".
//
// Start-up (Start, once every part of the scene exists): the saved file is read, the unlock,
// selection and win counts of its unlocked stages are applied to the catalogue (steps done in
// an unfinished level are not: a restarted game starts that level from its first step), the
// analytics gateway is started, OnDataLoaded is raised, and the game runs at 60 frames per
// second. Save() writes the unlocked stages; it also runs when the application goes to the
// background (a phone may end a paused game without warning) and when it quits.
//
// Whatever the scene leaves unset is read when the manager wakes: the stage catalogue from
// "config/stages.json", the settings from "config/game_config.json" (a broken file logs one
// error naming the file, the JSON pointer and the fault, and the built-in values are used),
// the pictures from the folders of ThumbnailManager::LoadFolders.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/LazySingleton.h"
#include "model/GameConfig.h"
#include "model/PlayerData.h"
#include "data/StageData.h"
#include "data/StagesAsset.h"
#include "data/ThumbnailManager.h"

namespace lumora {

class DataManager : public LazySingleton<DataManager>, public PlayerData {
 public:
  static constexpr const char* kDataFile = "GameData";  // FileExtend adds ".gd"
  static constexpr const char* kStagesFile = "config/stages";
  static constexpr const char* kGameConfigFile = "config/game_config";
  // The text posted with EventID::SaveFailed when a save did not happen.
  static constexpr const char* kSaveFailedMessage = "Your progress could not be saved.";

  // --- Set in the scene (or read from the content files when left empty) ---
  std::shared_ptr<ThumbnailManager> thumbnailAsset;
  std::shared_ptr<lumora::StagesAsset> stagesAsset;
  std::optional<lumora::GameConfig> gameConfig;

  // --- Run-time state ---
  bool isSetupRemoteConfig = false;     // remote values applied in this run; never saved
  std::optional<GameData> gameData;     // empty before the first load; what Save writes
  std::vector<int32_t> needUpdateLevel;  // stage indexes the level list must redraw

  // OnDataLoaded (raised once the saved data is applied) and SetAnalyticsInit come from
  // PlayerData, through which the advert and analytics parts reach this manager.

  // --- Accessors ---
  ThumbnailManager* ThumbnailAsset() const { return thumbnailAsset.get(); }
  lumora::StagesAsset* StagesAsset() const { return stagesAsset.get(); }
  lumora::GameConfig& GameConfig() override;
  bool HasGameData() const override { return gameData.has_value() && gameConfig.has_value(); }
  bool IsSetupRemoteConfig() const override { return isSetupRemoteConfig; }
  void SetIsSetupRemoteConfig(bool value) override { isSetupRemoteConfig = value; }
  int32_t CurrentStageIndex() const override;
  // The catalogue's current stage; empty when there is no catalogue.
  lumora::StagesAsset::Item CurrentStage() const;
  void SetCurrentStage(const lumora::StagesAsset::Item& stage);

  // --- Operations ---
  // Reads "GameData.gd" and applies it (see above). Start calls it.
  void Load();
  // Writes the unlocked stages to "GameData.gd"; does nothing before the first load. When the
  // file cannot be written, posts EventID::SaveFailed (with kSaveFailedMessage) for the toast.
  void Save();
  // Maintenance: resets the catalogue and deletes the saved data.
  void ResetData();
  // Maintenance (class-wide): deletes the data file (and its backup) and every preference.
  static void Reset();

  // --- Lifecycle ---
  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // The content files, for a manager the scene did not fill (logs and falls back, never fails).
  static std::shared_ptr<lumora::StagesAsset> LoadStagesContent();
  static lumora::GameConfig LoadGameConfigContent();
};

}  // namespace lumora
