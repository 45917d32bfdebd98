// The owner of the player's progress: start-up with and without a saved file, what a restart
// keeps, saving when the game goes away, maintenance resets, and broken content files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/EventDispatcher.h"
#include "data/DataComponents.h"
#include "data/DataManager.h"
#include "data/FileExtend.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/Prefab.h"
#include "platform/storage/Preferences.h"
#include "support/EngineFixture.h"

using namespace lumora;
namespace fs = std::filesystem;
using engine::LogLevel;

namespace {

class DataManagerTest : public testing_support::EngineTest {
 protected:
  // The scene's data manager; its Load runs in the next frame, as at start-up.
  DataManager& StartGame() {
    DataManager& d = *engine::GameObject::Create("DataManager")->AddComponent<DataManager>();
    Frames(1);
    return d;
  }
  // Quits, starts a new engine on the same data folder and starts the game again.
  DataManager& RestartGame() {
    // The manager saves when the application quits, so this has to come before Restart for the new
    // engine to find current progress. References from the earlier start belong to the old engine;
    // use the returned one.
    engine().ApplicationQuit();
    Restart();
    return StartGame();
  }
  fs::path File() { return data_.path() / "GameData.gd"; }

  // Indexes count from 0, so Stage(d, 0) is "Level_1". The pointer leads to the catalogue's own
  // record, which lets the tests change progress in place before a save.
  static std::shared_ptr<StageData> Stage(const DataManager& d, int index) { return d.StagesAsset()->GetCurrent(index); }
};

std::vector<std::string> Names(const std::vector<std::shared_ptr<StageData>>& stages) {
  std::vector<std::string> out;
  for (const auto& s : stages) out.push_back(s->name);
  return out;
}

}  // namespace

TEST_F(DataManagerTest, FirstStartWithoutAFileKeepsTheCatalogueAndAnnouncesTheData) {
  std::vector<std::string> order;
  // The three callbacks write to one list, so its order shows that analytics is set up before the
  // listeners are told, and that listeners run in the order they were added.
  DataManager::SetAnalyticsInit([&] { order.push_back("analytics"); });
  DataManager::OnDataLoaded.Add([&] { order.push_back("first"); });
  DataManager::OnDataLoaded.Add([&] { order.push_back("second"); });
  // Created by hand instead of through StartGame, which would run a frame at once and leave no
  // moment to test a save before the first load.
  DataManager& d = *engine::GameObject::Create("DataManager")->AddComponent<DataManager>();
  d.Save();
  EXPECT_FALSE(fs::exists(File())) << "nothing is saved before the first load";
  EXPECT_TRUE(order.empty()) << "the data is loaded when the scene starts, not when the manager wakes";

  Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"analytics", "first", "second"}));
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "[LoadData] Error GameData NOT found"));
  // This timing message belongs to a file that was really read, as the restart test shows; a first
  // start only warns that there is none.
  EXPECT_FALSE(log_.Contains(LogLevel::Info, "LoadData in "));
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
  EXPECT_EQ(clock().targetFrameRate(), 60);
  ASSERT_TRUE(d.gameData);
  // Without a file there is still a data object, but it holds no stages. The progress itself lives
  // in the stage catalogue checked below.
  EXPECT_TRUE(d.gameData->stages.empty());
  EXPECT_EQ(d.gameData->typeMap, -1);
  ASSERT_EQ(d.StagesAsset()->list.size(), 40u) << "the shipped catalogue";
  auto current = d.CurrentStage();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->name, "Level_1");
  // With no saved progress, the first stage has to be both unlocked and selected, or the player
  // would have nothing to play.
  EXPECT_TRUE(current->isUnlocked && current->isSelected);
  EXPECT_EQ(d.GameConfig(), GameConfig{});
  EXPECT_EQ(&DataManager::Instance(), &d);
}

TEST_F(DataManagerTest, AFirstWinIsSavedAndComesBackAfterARestart) {
  DataManager& d = StartGame();
  // What the game core does on a win of the first stage.
  auto first = d.CurrentStage();
  first->successCount = 1;
  Stage(d, 1)->isUnlocked = true;
  // Moves the selection from "Level_1" to "Level_2", which was unlocked just above; the isSelected
  // checks below show both sides of the move.
  d.StagesAsset()->Next();
  first->saveStep.reset();
  // Locked stages are left out, so the list has two entries although the catalogue has 40.
  const auto saved = d.StagesAsset()->stageSaveList();
  EXPECT_EQ(Names(saved), (std::vector<std::string>{"Level_1", "Level_2"}));
  EXPECT_TRUE(saved[0]->isUnlocked && saved[1]->isUnlocked);
  EXPECT_FALSE(saved[0]->isSelected);
  EXPECT_TRUE(saved[1]->isSelected);
  EXPECT_EQ(saved[0], first) << "the catalogue's own records, not copies";
  d.Save();
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "ConvertData in "));
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "SaveData in "));
  EXPECT_EQ(Names(d.gameData->stages), Names(saved));

  DataManager& again = RestartGame();
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "LoadData in "));
  EXPECT_EQ(again.CurrentStage()->name, "Level_2");
  EXPECT_EQ(Stage(again, 0)->successCount, 1);
  EXPECT_TRUE(Stage(again, 0)->isUnlocked);
  EXPECT_FALSE(Stage(again, 0)->isSelected);
  // "Level_3" was not in the file, so it keeps the locked state from the catalogue.
  EXPECT_FALSE(Stage(again, 2)->isUnlocked);
  EXPECT_TRUE(again.gameData && again.gameData->stages.empty()) << "the loaded graph is dropped";
}

TEST_F(DataManagerTest, StepsDoneInAnUnfinishedLevelAreNotBroughtBack) {
  DataManager& d = StartGame();
  d.CurrentStage()->saveStep = std::vector<StageStepData>{{0, 4}, {1, 7}, {2, 9}};
  d.Save();
  // Reads the file directly, to tell steps that were never written from steps that were written
  // but not restored. Only the second is expected.
  const auto onDisk = FileExtend::LoadData("GameData");
  // Stops the test before the next line if a link in the chain is missing, since that line
  // dereferences it. One stage is expected because only "Level_1" is unlocked.
  ASSERT_TRUE(onDisk && onDisk->stages.size() == 1 && onDisk->stages[0]->saveStep);
  EXPECT_EQ(onDisk->stages[0]->saveStep->size(), 3u) << "the file has them";

  DataManager& again = RestartGame();
  const auto current = again.CurrentStage();
  EXPECT_EQ(current->name, "Level_1");
  EXPECT_TRUE(!current->saveStep || current->saveStep->empty()) << "the level starts from its first step";
}

TEST_F(DataManagerTest, ASelectedGeneratedStageIsNotRestored) {
  GameData g;
  for (int level : {1, 2, 41}) {  // 41 lies past the authored catalogue: a generated stage
    auto s = std::make_shared<StageData>();
    s->name = "Level_" + std::to_string(level);
    s->level = level;
    // Level 41 gets index 40, one past the last catalogue index of 39.
    s->index = level - 1;
    s->isUnlocked = true;
    s->isSelected = level == 41;
    s->successCount = level == 1 ? 2 : 0;
    g.stages.push_back(s);
  }
  ASSERT_TRUE(FileExtend::SaveData("GameData", g));
  // Must follow the SaveData call, because the file is read in the first frame that StartGame
  // runs.
  DataManager& d = StartGame();
  // The entry for level 41 is skipped rather than appended, while the progress of levels 1 and 2
  // from the same file is applied.
  EXPECT_EQ(d.StagesAsset()->list.size(), 40u);
  EXPECT_TRUE(Stage(d, 1)->isUnlocked);
  EXPECT_EQ(Stage(d, 0)->successCount, 2);
  EXPECT_EQ(d.CurrentStage()->name, "Level_1") << "no stage is selected by the file: the first one is current";
}

TEST_F(DataManagerTest, SavesWhenTheGameGoesToTheBackgroundAndWhenItQuits) {
  DataManager& d = StartGame();
  // Counts over the whole test, so the expected number goes 1, 1, 2 and does not start again after
  // each event.
  const auto saves = [&] { return log_.Count(LogLevel::Info, "[SaveData] Done: GameData"); };
  // Unlocking another stage before each save changes the file from two stages to three, which
  // proves that the save on quitting wrote new content.
  Stage(d, 1)->isUnlocked = true;
  engine().ApplicationPause(true);
  EXPECT_EQ(saves(), 1u);
  ASSERT_TRUE(fs::exists(File()));
  EXPECT_EQ(FileExtend::LoadData("GameData")->stages.size(), 2u);
  engine().ApplicationPause(false);
  EXPECT_EQ(saves(), 1u) << "coming back saves nothing";
  Stage(d, 2)->isUnlocked = true;
  engine().ApplicationQuit();
  EXPECT_EQ(saves(), 2u);
  EXPECT_EQ(FileExtend::LoadData("GameData")->stages.size(), 3u);
}

// A save that does not happen is not only logged: the bus carries it to the player (the toast
// answers EventID::SaveFailed), once per failed save, and a later save that works posts nothing.
TEST_F(DataManagerTest, ASaveThatFailsIsPostedForThePlayer) {
  DataManager& d = StartGame();
  std::vector<std::string> posted;
  EventDispatcher::Instance().RegisterListener(
      EventID::SaveFailed, EventCallback(this, "OnSaveFailed", [&](const std::any& p) {
        // any_cast throws if the argument is not exactly a std::string, so this also fixes the
        // type that listeners can rely on.
        posted.push_back(std::any_cast<std::string>(p));
      }));
  fs::create_directory(File());  // something the game cannot replace stands in the file's place
  Stage(d, 1)->isUnlocked = true;
  d.Save();
  EXPECT_EQ(posted, std::vector<std::string>{DataManager::kSaveFailedMessage});
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "[SaveData] Exception: GameData"));
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "the progress could not be saved"));
  // Works because the directory is empty: remove fails on one with contents, so the failed save
  // must not have left anything inside.
  fs::remove(File());
  d.Save();
  EXPECT_EQ(posted.size(), 1u);
  // The stage unlocked before the failed save is in the file now, so a failure does not lose
  // progress held in memory.
  EXPECT_EQ(FileExtend::LoadData("GameData")->stages.size(), 2u);
}

TEST_F(DataManagerTest, ResetsDeleteTheSavedDataEverywhere) {
  DataManager& d = StartGame();
  Stage(d, 1)->isUnlocked = true;
  Stage(d, 0)->successCount = 3;
  d.Save();
  d.Save();  // the second save keeps the first as the backup
  ASSERT_TRUE(fs::exists(data_.path() / "GameData.gd.bak"));
  engine::Preferences::Get().SetInt("isFirstOpen", 0);

  d.ResetData();
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_FALSE(fs::exists(data_.path() / "GameData.gd.bak")) << "else the next start would load the backup";
  EXPECT_FALSE(engine::Preferences::Get().HasKey("isFirstOpen"));
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "Reset game data"));
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "Reset and Update data to BUILD!!!"));
  // The reset must reach the records in memory as well. RestartGame saves them on quitting, so a
  // stage still unlocked here would come back from the file.
  EXPECT_FALSE(Stage(d, 1)->isUnlocked);
  EXPECT_EQ(Stage(d, 0)->successCount, 0);

  DataManager& again = RestartGame();  // quitting saves the reset catalogue: one stage
  EXPECT_EQ(again.CurrentStage()->name, "Level_1");
  EXPECT_FALSE(Stage(again, 1)->isUnlocked);
}

TEST_F(DataManagerTest, WhatTheSceneSetsIsKept) {
  auto& registry = engine().Service<engine::ComponentRegistry>();
  // The JSON names the component by its type, so the registry has to know "DataManager" before the
  // prefab is instantiated.
  RegisterDataComponents(registry);
  std::string error;
  auto prefab = engine::Prefab::Parse(
      R"({"name": "Managers", "components": [{"type": "DataManager",
          "fields": {"gameConfig": {"isShowAOA": true, "levelCountdown": 5}}}]})",
      "Managers.json", &error);
  ASSERT_TRUE(prefab) << error;
  engine::GameObject* object = prefab->Instantiate();
  ASSERT_TRUE(object);
  DataManager& d = *object->GetComponent<DataManager>();
  GameConfig expected;
  expected.isShowAOA = true;
  expected.levelCountdown = 5;
  // No frame has been run, so the settings and both assets must be in place before the saved data
  // is loaded.
  EXPECT_EQ(d.GameConfig(), expected) << "the scene's settings, the rest at their defaults";
  EXPECT_EQ(d.StagesAsset()->list.size(), 40u) << "the catalogue the scene left out comes from the content file";
  EXPECT_TRUE(d.ThumbnailAsset());
}

// A content file that cannot be used gives one error naming the file, the place and the
// fault; the game goes on with its built-in values.
TEST(DataManagerContent, BrokenContentFilesFallBackToTheBuiltInValues) {
  // The shipped catalogue, used beside a broken settings file so that only one of the two can
  // cause an error.
  const std::string goodStages = [] {
    std::ifstream in(testing_support::AssetsDir() / "config/stages.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const std::string goodConfig = R"({"isShowAOA": true})";
  struct Case {
    const char* stages;  // nullptr: no such file
    const char* config;
    const char* file;
    const char* error;  // expected in the one error; nullptr: no error at all
  };
  const Case cases[] = {
      {"{", nullptr, "stages.json", "line 1, column 2"},
      {R"({"list": [{"name": "Level_1", "unlockType": "Diamond"}]})", nullptr, "stages.json",
       "/list/0/unlockType: unknown unlock type \"Diamond\""},
      {R"({"list": [{"name": "Level_1"}, {"name": "Level_2", "index": 3}]})", nullptr, "stages.json", "/list/1/index: 3"},
      {R"({"list": [{"name": "Level_1", "bakground": "bg_01"}]})", nullptr, "stages.json", "/list/0/bakground: unknown field"},
      {R"({"list": [{"name": 7}]})", nullptr, "stages.json", "/list/0/name: expected a string, found a number"},
      {R"({"stages": []})", nullptr, "stages.json", "/list: missing"},
      {nullptr, R"({"isShowRate": 1})", "game_config.json", "/isShowRate: expected true or false, found a number"},
      {nullptr, R"({"timePlayToShowAds": 99999999999})", "game_config.json", "/timePlayToShowAds: 99999999999 is outside"},
      {nullptr, "[]", "game_config.json", "/: expected an object, found an array"},
      {nullptr, nullptr, nullptr, nullptr},  // both missing: warnings only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error ? c.error : "both files missing");
    // New folders for each row keep files of an earlier row from being read. They are declared
    // before the engine, so they are removed only after it is destroyed.
    testing_support::TempDir assets, data;
    fs::create_directories(assets.path() / "config");
    const bool brokenStages = c.stages != nullptr;
    // A null entry beside a broken one is filled with good text; only the last row writes neither
    // file. The streams are temporaries, so both files are closed before the engine starts.
    if (c.stages || c.config) {
      std::ofstream(assets.path() / "config/stages.json") << (brokenStages ? c.stages : goodStages.c_str());
      std::ofstream(assets.path() / "config/game_config.json") << (c.config ? c.config : goodConfig.c_str());
    }
    // Capturing starts before the engine exists, so messages from its start-up are counted too.
    engine::Log::Capture log;
    engine::EngineConfig config;
    config.assetsDir = assets.path();
    config.dataDir = data.path();
    engine::Engine engine(config);
    DataManager& d = *engine::GameObject::Create("DataManager")->AddComponent<DataManager>();
    // Counted without running a frame: the content files are read as soon as the component is
    // added.
    const auto errors = log.Count(LogLevel::Error);
    if (c.error) {
      // One error in total, one with the file path and one with the place and fault: together the
      // three counts prove that a single message carries everything.
      EXPECT_EQ(errors, 1u);
      EXPECT_EQ(log.Count(LogLevel::Error, (assets.path() / "config" / c.file).string()), 1u);
      EXPECT_EQ(log.Count(LogLevel::Error, c.error), 1u);
    } else {
      EXPECT_EQ(errors, 0u);
      EXPECT_EQ(log.Count(LogLevel::Warning, "not found; using the built-in"), 2u);
    }
    const auto builtIn = StagesAsset::BuiltIn();
    if (brokenStages || !c.error) {
      ASSERT_EQ(d.StagesAsset()->list.size(), builtIn->list.size());
      // Compares the records by value through the pointers, field content rather than identity.
      for (size_t i = 0; i < builtIn->list.size(); ++i) EXPECT_EQ(*d.StagesAsset()->list[i], *builtIn->list[i]);
    }
    if (!brokenStages) EXPECT_EQ(d.GameConfig(), GameConfig{}) << "the built-in settings";
    else EXPECT_TRUE(d.GameConfig().isShowAOA) << "the good settings file is still read";
  }
}
