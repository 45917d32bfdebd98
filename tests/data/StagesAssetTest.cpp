// The stage catalogue: the current stage, lookups, merging saved state, maintenance.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "model/GameConfig.h"
#include "data/StagesAsset.h"
#include "support/EngineFixture.h"

using namespace lumora;
using engine::LogLevel;

namespace {

// Builds n stages whose index equals their list position and whose level is one more. Nothing is
// unlocked or selected here, so a test sets those flags itself or gets them from the calls it
// makes.
StagesAsset Catalogue(int n) {
  StagesAsset a;
  for (int i = 0; i < n; ++i) {
    auto s = std::make_shared<StageData>();
    s->name = "Level_" + std::to_string(i + 1);
    s->id = s->name;
    s->index = i;
    s->level = i + 1;
    a.list.push_back(s);
  }
  return a;
}

class StagesAssetTest : public ::testing::Test {
 protected:
  // Keeps the console quiet; tests look for messages in log_ instead.
  StagesAssetTest() { engine::Log::SetConsole(false); }
  engine::Log::Capture log_;
};

}  // namespace

TEST_F(StagesAssetTest, CurrentPassesOverASelectedLockedStageAndTakesTheFirst) {
  StagesAsset a = Catalogue(3);
  a.list[2]->isSelected = true;  // selected but locked
  // Current() is more than a getter: when no stage is both selected and unlocked, it unlocks and
  // selects the first one, as the next checks show.
  auto current = a.Current();
  EXPECT_EQ(current, a.list[0]);
  EXPECT_TRUE(a.list[0]->isUnlocked && a.list[0]->isSelected);
  a.list[1]->isUnlocked = true;
  a.SetCurrent(a.list[1]);
  EXPECT_FALSE(a.list[0]->isSelected);
  EXPECT_EQ(a.Current(), a.list[1]);
}

TEST_F(StagesAssetTest, WinningTheFirstStageSavesTwoStagesWithTheSecondSelected) {
  StagesAsset a = Catalogue(4);
  // Called for its side effect: it unlocks and selects the first stage, so Next() has a stage to
  // move on from. The second must be unlocked before that move.
  a.Current();
  a.list[1]->isUnlocked = true;
  a.Next();
  // Only the two unlocked stages of the four are in the save list.
  const auto saved = a.stageSaveList();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_TRUE(saved[1]->isSelected);
  EXPECT_FALSE(saved[0]->isSelected);
  EXPECT_EQ(saved[0], a.list[0]) << "the same records, not copies";
}

TEST_F(StagesAssetTest, LookupsFollowListOrder) {
  StagesAsset a = Catalogue(4);
  // The indexes now read 0, 9, 2, 3. GetNext(0) stops at 9 because it comes first in the list,
  // although 2 is nearer.
  a.list[1]->index = 9;  // indexes out of order
  EXPECT_EQ(a.GetNext(0), a.list[1]) << "the first greater index in list order, not the smallest";
  EXPECT_EQ(a.GetCurrent(3), a.list[3]);
  EXPECT_EQ(a.GetCurrent(7), nullptr);
  // For an unknown index StageStatus falls back to the first stage, where GetCurrent gives null.
  EXPECT_EQ(a.StageStatus(7), a.list[0]);
  // The upper bound is included: the third stage is found within 0 to 2, while 3 to 5 starts past
  // it.
  EXPECT_EQ(a.FindStage("Level_3", 0, 2), a.list[2]);
  EXPECT_EQ(a.FindStage("Level_3", 3, 5), nullptr);
}

TEST_F(StagesAssetTest, SavedStagesRestoreByLevelAndSkipUnknownLevels) {
  StagesAsset a = Catalogue(3);
  StageData saved;
  // Level 2 matches the second stage. The record never sets isUnlocked, so it is the loading that
  // unlocks the stage.
  saved.level = 2;
  saved.isSelected = true;
  saved.successCount = 4;
  saved.saveStep = std::vector<StageStepData>{{0, 1}};
  a.LoadLevelFromData(saved);
  EXPECT_TRUE(a.list[1]->isUnlocked);
  EXPECT_EQ(a.list[1]->successCount, 4);
  EXPECT_EQ(a.Current(), a.list[1]);
  EXPECT_FALSE(a.list[1]->saveStep) << "steps of an unfinished level are not read back";
  StageData generated;
  // No stage has level 40, so this record is dropped, and its selected flag must not take the
  // selection from the second stage.
  generated.level = 40;
  generated.isSelected = true;
  a.LoadLevelFromData(generated);
  EXPECT_EQ(a.Current(), a.list[1]);
}

TEST_F(StagesAssetTest, GetCanUnlockNeverReturnsTheSameItemTwiceInARow) {
  StagesAsset a = Catalogue(4);
  for (auto& s : a.list) s->unlockPrice = 5;
  a.list[3]->unlockPrice = 50;
  // A price equal to the amount still qualifies. The first call returns the first stage, and the
  // same call again moves on to the second, so the catalogue remembers its last answer between
  // calls.
  EXPECT_EQ(a.GetCanUnlock(UnlockType::Star, 5, false), a.list[0]);
  EXPECT_EQ(a.GetCanUnlock(UnlockType::Star, 5, false), a.list[1]);
  EXPECT_EQ(a.GetCanUnlock(UnlockType::Gold, 5, false), nullptr);
  // With the last argument true no order is expected: each call must find a stage, and never the
  // fourth, whose price of 50 is above 5.
  for (int i = 0; i < 20; ++i) {
    auto pick = a.GetCanUnlock(UnlockType::Star, 5, true);
    ASSERT_TRUE(pick);
    EXPECT_NE(pick, a.list[3]);
  }
}

TEST_F(StagesAssetTest, MaintenanceRenumbersRepricesAndReportsDuplicates) {
  StagesAsset a = Catalogue(4);
  a.UpdateCost();
  EXPECT_EQ(a.list[3]->unlockPrice, 6);
  EXPECT_TRUE(a.list[0]->isUnlocked);
  EXPECT_FALSE(a.list[1]->isUnlocked);
  a.UnlockAll();
  EXPECT_TRUE(a.list[3]->isUnlocked);
  // UnlockAll is a toggle: the second call locks the stages again, except the first.
  a.UnlockAll();
  EXPECT_FALSE(a.list[3]->isUnlocked);
  EXPECT_TRUE(a.list[0]->isUnlocked);
  a.list[2]->name = "Level_1";
  // The id is derived from the name by dropping the apostrophe and turning the space into an
  // underscore.
  a.list[1]->name = "Rosa's Day";
  a.UpdateIdByName();
  EXPECT_EQ(a.list[1]->id, "Rosas_Day");
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "2 Level_1 is Duplicated"));
  // The indexes become 3, 1, 2, 3 and sort to 1, 2, 3, 3. The moved stage was ahead of Level_4 in
  // the list, so it stays ahead of it on the tie.
  a.list[0]->index = 3;
  a.OderByIndex();
  EXPECT_EQ(a.list[2]->index, 3);
  EXPECT_EQ(a.list[3]->name, "Level_4") << "the sort is stable";
  a.ResetData();
  EXPECT_EQ(a.list[3]->level, 4);
  EXPECT_EQ(a.list[3]->index, 3);
  // A reset leaves an empty step list, not an absent one.
  EXPECT_TRUE(a.list[3]->saveStep && a.list[3]->saveStep->empty());
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "Reset Level "));
}

TEST_F(StagesAssetTest, ConvertToDataAppendsStagesTheCatalogueLacks) {
  StagesAsset a = Catalogue(2);
  // A copy, so the catalogue's record changes only through ConvertToData. Its level becomes 7,
  // which shows that the match is not made by level, unlike in LoadLevelFromData.
  auto known = std::make_shared<StageData>(*a.list[1]);
  known->isUnlocked = true;
  known->level = 7;
  auto extra = std::make_shared<StageData>();
  extra->id = "Level_99";
  extra->name = "Level_99";
  a.ConvertToData(std::vector<std::shared_ptr<StageData>>{known, extra});
  EXPECT_TRUE(a.list[1]->isUnlocked);
  EXPECT_EQ(a.list[1]->level, 7);
  ASSERT_EQ(a.list.size(), 3u);
  // An appended stage gets its list position as index; none was set on it above.
  EXPECT_EQ(a.list[2]->index, 2);
}

// The shipped content files: they read without a fault and say what the built-in fallback
// says, so a damaged file never changes the game a player sees.
TEST(StagesAssetContent, TheShippedFilesMatchTheBuiltInValues) {
  auto read = [](const char* file) {
    std::ifstream in(testing_support::AssetsDir() / file);
    // With exceptions off, malformed JSON gives a discarded value instead of throwing here.
    return nlohmann::json::parse(in, nullptr, false);
  };
  std::string error;
  const auto shipped = StagesAsset::FromJson(read("config/stages.json"), &error);
  ASSERT_TRUE(shipped) << error;
  const auto builtIn = StagesAsset::BuiltIn();
  // Both sizes are asserted first because the loop uses one index for both lists.
  ASSERT_EQ(shipped->list.size(), 40u);
  ASSERT_EQ(builtIn->list.size(), 40u);
  for (size_t i = 0; i < shipped->list.size(); ++i) {
    const StageData& s = *shipped->list[i];
    EXPECT_EQ(s, *builtIn->list[i]) << i;
    EXPECT_EQ(s.name, "Level_" + std::to_string(i + 1));
    EXPECT_EQ(s.index, static_cast<int32_t>(i));
    EXPECT_EQ(s.level, static_cast<int32_t>(i) + 1);
    EXPECT_EQ(s.isUnlocked, i == 0);
    EXPECT_FALSE(s.isSelected);
    EXPECT_GE(s.unlockPrice, 0);
    ASSERT_TRUE(s.background);
    // Backgrounds repeat every eight stages: i = 0 gives bg_01, 7 gives bg_08 and 8 gives bg_01
    // again. The cast is needed because '1' plus an int is an int, which cannot be appended to a
    // string.
    EXPECT_EQ(*s.background, std::string("bg_0") + static_cast<char>('1' + i % 8));
  }
  EXPECT_EQ(shipped->unlockStarBase, builtIn->unlockStarBase);
  EXPECT_EQ(shipped->unlockStarScale, builtIn->unlockStarScale);
  const auto config = GameConfig::FromJson(read("config/game_config.json"), &error);
  ASSERT_TRUE(config) << error;
  // The defaults in GameConfig are the built-in values, so a change to either side has to be made
  // in the other too.
  EXPECT_EQ(*config, GameConfig{});
}
