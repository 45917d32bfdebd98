// The game core: a win turns into progress once, a first completion is reported once, a
// replayed win only counts, and the time played is whole seconds.
#include <filesystem>

#include "flow/FlowFixture.h"

using namespace lumora;
namespace fs = std::filesystem;

namespace {

class GameCoreManagerTest : public flow_test::FlowTest {
 protected:
  // Starts the current level and wins it `seconds` (local clock) after its start.
  void WinAfter(double seconds, int posts = 1) {
    Post(EventID::InitLevel);
    clock().SetLocalNow(clock().localNow().AddSeconds(seconds));
    for (int i = 0; i < posts; ++i) Post(EventID::WinLevel);
  }
};

TEST_F(GameCoreManagerTest, TwoWinsOfOneLevelAdvanceOnceAndReportTheFirstCompletion) {
  StartGame(Catalogue({"Level_1", "Level_2", "Level_3"}));
  Current()->saveStep.emplace(std::vector<StageStepData>{{0, 1}, {1, 2}});
  WinAfter(61.9, 2);

  EXPECT_EQ(Stage(0)->successCount, 1);
  EXPECT_TRUE(Stage(0)->saveStep && Stage(0)->saveStep->empty()) << "the finished level starts over next time";
  EXPECT_TRUE(Stage(1)->isUnlocked);
  EXPECT_FALSE(Stage(2)->isUnlocked) << "the second win did not advance again";
  EXPECT_EQ(Current(), Stage(1));
  EXPECT_EQ(data->needUpdateLevel, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Passes(), (std::vector<std::string>{R"({"level":"1","timeplayed":"61"})"}));
  EXPECT_EQ(Attribution(), (std::vector<std::string>{"af_level_achieved:level=1"}));
  EXPECT_TRUE(fs::exists(data_.path() / "GameData.gd")) << "a win is saved";
  EXPECT_TRUE(core->isWin);
}

TEST_F(GameCoreManagerTest, AReplayedWinCountsButReportsNothing) {
  StartGame(Catalogue({"Level_1", "Level_2", "Level_3"}));
  WinAfter(10);
  data->SetCurrentStage(Stage(0));  // the replay button goes back to the stage just won
  WinAfter(12);

  EXPECT_EQ(Stage(0)->successCount, 2);
  EXPECT_EQ(Current(), Stage(1)) << "the replayed stage's next one is current again";
  EXPECT_FALSE(Stage(2)->isUnlocked);
  EXPECT_EQ(Passes().size(), 1u);
  EXPECT_EQ(Attribution().size(), 1u);
}

TEST_F(GameCoreManagerTest, WinningTheLastStageKeepsItCurrentAndStillSaves) {
  StartGame(Catalogue({"Level_1"}));
  WinAfter(5);
  EXPECT_EQ(Current(), Stage(0));
  EXPECT_EQ(Stage(0)->successCount, 1);
  EXPECT_EQ(data->needUpdateLevel, (std::vector<int32_t>{0, 0}));
  EXPECT_TRUE(Passes().empty());
  EXPECT_TRUE(Attribution().empty());
  EXPECT_TRUE(fs::exists(data_.path() / "GameData.gd"));
}

TEST_F(GameCoreManagerTest, PopupCountIsNotClampedAndNeedsNoLevel) {
  StartGame(Catalogue({"Level_1"}));
  Post(EventID::HideListLevel);
  EXPECT_EQ(core->numberOfPopup, -1.0f);
  Post(EventID::ShowSetting);
  Post(EventID::ShowListLevel);
  EXPECT_EQ(core->numberOfPopup, 1.0f);
  core->gameObject()->SetActive(false);  // handlers go with the component
  Post(EventID::ShowSetting);
  EXPECT_EQ(core->numberOfPopup, 1.0f);
}

}  // namespace
