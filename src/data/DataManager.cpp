/*
 * Brings the stage catalogue, settings and pictures into memory, applies the saved progress to the
 * catalogue and writes it back. Awake fills what the scene left empty and publishes hooks through
 * PlayerData and LevelServices, so other parts reach the manager without holding it. Start then
 * runs Load, which needs the catalogue from Awake and creates gameData at its end. Until gameData
 * exists Save does nothing, so an early pause or quit cannot replace the file with a catalogue
 * that has not received its progress.
 */
#include "data/DataManager.h"

#include <exception>
#include <string>

#include "core/EventDispatcher.h"
#include "data/FileExtend.h"
#include "model/LevelServices.h"
#include "platform/log/Log.h"
#include "platform/storage/JsonAsset.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Resources.h"
#include "platform/time/Stopwatch.h"

namespace lumora {

using engine::Log;

namespace {

std::string Ms(const engine::Stopwatch& watch) { return std::to_string(watch.ElapsedMilliseconds()); }

// The content file's document, or nullptr after one log line saying why `fallback` is used.
std::shared_ptr<engine::JsonAsset> ReadContent(const char* path, const char* fallback) {
  const std::string file = (engine::Resources::Get().root() / (std::string(path) + ".json")).string();
  std::string error;
  auto json = engine::Resources::Load<engine::JsonAsset>(path, &error);
  if (json) return json;
  // An empty error is taken to mean a missing file, which is only worth a warning; a filled one
  // means the file is there but could not be used.
  if (error.empty()) Log::Warning("[DataManager] " + file + " not found; using " + fallback);
  else Log::Error("[DataManager] " + error + "; using " + fallback);  // "<file>: line L, column C: ..."
  return nullptr;
}

}  // namespace

std::shared_ptr<lumora::StagesAsset> DataManager::LoadStagesContent() {
  constexpr const char* kFallback = "the built-in stage list";
  const auto json = ReadContent(kStagesFile, kFallback);
  if (!json) return lumora::StagesAsset::BuiltIn();
  std::string error;
  auto stages = lumora::StagesAsset::FromJson(json->document, &error);
  // The JSON parsed but does not describe a stage list. ReadContent cannot see this, so it is
  // logged here, with the path put in front because the error is not relied on to name the file.
  if (!stages) {
    Log::Error("[DataManager] " + (engine::Resources::Get().root() / (std::string(kStagesFile) + ".json")).string() +
               ": " + error + "; using " + kFallback);
    return lumora::StagesAsset::BuiltIn();
  }
  return stages;
}

lumora::GameConfig DataManager::LoadGameConfigContent() {
  constexpr const char* kFallback = "the built-in settings";
  const auto json = ReadContent(kGameConfigFile, kFallback);
  if (!json) return {};
  std::string error;
  auto config = lumora::GameConfig::FromJson(json->document, &error);
  if (!config) {
    Log::Error("[DataManager] " +
               (engine::Resources::Get().root() / (std::string(kGameConfigFile) + ".json")).string() + ": " + error +
               "; using " + kFallback);
    return {};
  }
  return *config;
}

// Creates default settings on first use, so callers get a reference even before Awake. Awake reads
// the content file only while the optional is empty, so a call made earlier leaves the defaults in
// force for the run.
lumora::GameConfig& DataManager::GameConfig() {
  if (!gameConfig) gameConfig.emplace();
  return *gameConfig;
}

lumora::StagesAsset::Item DataManager::CurrentStage() const { return stagesAsset ? stagesAsset->Current() : nullptr; }

// Returns 0 also when there is no current stage, so a caller that must tell that from a stage with
// index 0 has to ask CurrentStage.
int32_t DataManager::CurrentStageIndex() const {
  const auto stage = CurrentStage();
  return stage ? stage->index : 0;
}

void DataManager::SetCurrentStage(const lumora::StagesAsset::Item& stage) {
  if (stagesAsset && stage) stagesAsset->SetCurrent(stage);
}

void DataManager::Awake() {
  LazySingleton<DataManager>::Awake();
  if (TryGetInstance() != this) return;  // a second copy is on its way out
  if (!stagesAsset) stagesAsset = LoadStagesContent();
  if (!gameConfig) gameConfig = LoadGameConfigContent();
  if (!thumbnailAsset) thumbnailAsset = ThumbnailManager::LoadFolders();
  // The hooks look the instance up at each call instead of capturing `this`, and cope with finding
  // none, so they do not hold on to one particular manager.
  PlayerData::State().current = []() -> PlayerData* { return TryGetInstance(); };
  // The makeover level records its finished steps on the current stage and saves through us.
  LevelServices::State().currentStage = []() -> std::shared_ptr<StageData> {
    DataManager* data = TryGetInstance();
    return data ? data->CurrentStage() : nullptr;
  };
  LevelServices::State().saveGameData = [] {
    if (DataManager* data = TryGetInstance()) data->Save();
  };
}

void DataManager::Start() { Load(); }

void DataManager::Load() {
  const engine::Stopwatch watch;
  try {
    std::optional<GameData> loaded = FileExtend::LoadData(kDataFile);
    if (loaded && !loaded->stages.empty()) {
      for (const auto& stage : loaded->stages)
        if (stage && stage->isUnlocked && stagesAsset) stagesAsset->LoadLevelFromData(*stage);
      Log::Info("LoadData in " + Ms(watch) + "ms");
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("[DataManager] applying the saved data failed: ") + e.what());
  }
  // Reached even when nothing was loaded or applying it threw: from here on Save is allowed to
  // write, and HasGameData can become true before the subscribers of OnDataLoaded run.
  gameData.emplace();  // the loaded graph is dropped: the catalogue holds the progress now
  if (const auto init = PlayerData::State().analyticsInit) {  // a copy: it may set itself again
    try {
      init();
    } catch (const std::exception& e) {
      Log::Error(std::string("[DataManager] starting the analytics gateway failed: ") + e.what());
    }
  }
  OnDataLoaded.Raise();
  engine::Engine::Get().clock().SetTargetFrameRate(60);
}

void DataManager::Save() {
  if (!gameData) return;
  const engine::Stopwatch watch;
  // The list is rebuilt from the catalogue at each save, so progress made since the last one needs
  // no separate bookkeeping.
  gameData->stages = stagesAsset ? stagesAsset->stageSaveList() : std::vector<lumora::StagesAsset::Item>{};
  Log::Info("ConvertData in " + Ms(watch) + "ms");
  if (!FileExtend::SaveData(kDataFile, *gameData)) {
    // FileExtend has logged why; the player hears of it too, since a progress that is not
    // saved is lost when the game ends.
    Log::Warning("[DataManager] the progress could not be saved; telling the player");
    EventDispatcher::Instance().PostEvent(EventID::SaveFailed, std::string(kSaveFailedMessage));
  }
  // The watch is not restarted after the conversion, so this figure includes it: 2 ms of
  // converting and 5 ms of writing are logged as 2 and 7.
  Log::Info("SaveData in " + Ms(watch) + "ms");
}

void DataManager::ResetData() {
  try {
    // The catalogue goes first: if resetting it throws, the files and preferences are still there.
    if (stagesAsset) stagesAsset->ResetData();
    Reset();
    Log::Info("Reset and Update data to BUILD!!!");
  } catch (const std::exception& e) {
    Log::Error(std::string("Please update and save DATA before build!!!\n") + e.what());
  }
}

// Works on the disk and the preferences only. A running manager keeps its catalogue, and its next
// Save would write that progress again, which is why ResetData clears the catalogue before calling
// this.
void DataManager::Reset() {
  const std::filesystem::path file = FileExtend::FileNameToPath(std::string(kDataFile) + ".gd");
  FileExtend::Delete(file);
  std::filesystem::path backup = file;
  backup += ".bak";
  FileExtend::Delete(backup);  // loading falls back to it, so it goes too
  engine::Preferences& prefs = engine::Preferences::Get();
  prefs.DeleteAll();
  prefs.Save();
  Log::Info("Reset game data");
}

void DataManager::OnApplicationPause(bool paused) {
  if (paused) Save();
}

void DataManager::OnApplicationQuit() { Save(); }

}  // namespace lumora
