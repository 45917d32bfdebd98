// The game scene's managers answer what the makeover level asks: the camera and its fitted
// size from the screen manager, the current stage and saving from the data manager, advert
// timing from the advert facade. No stand-in answer is left in the game.
#include <gtest/gtest.h>

#include <string>

#include "app/SceneLoading.h"
#include "data/DataManager.h"
#include "model/LevelServices.h"
#include "platform/render/Camera.h"
#include "services/AdsManager.h"
#include "support/EngineFixture.h"
#include "ui/UIManager.h"

using namespace lumora;

namespace {

class MainSceneManagersTest : public testing_support::EngineTest {};

TEST_F(MainSceneManagersTest, TheLevelsQuestionsAreAnsweredByTheRealManagers) {
  RegisterAppComponents();
  std::string error;
  ASSERT_TRUE(LoadSceneFile(testing_support::AssetsDir() / "scenes/main.json", &error)) << error;
  Frames(2);  // the managers start, the data loads, the screen is measured

  ASSERT_NE(UIManager::mainCamera(), nullptr);
  EXPECT_EQ(LevelServices::MainCamera(), UIManager::mainCamera());
  ASSERT_GT(UIManager::originOrthoByScreen(), 0);
  constexpr float kStandIn = 123;  // what a level would measure itself without a screen manager
  EXPECT_EQ(LevelServices::OriginOrthoByScreen(kStandIn), UIManager::originOrthoByScreen());

  DataManager& data = DataManager::Instance();
  ASSERT_NE(data.CurrentStage(), nullptr);
  EXPECT_EQ(LevelServices::CurrentStage(), data.CurrentStage());
  LevelServices::SaveGameData();
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "SaveData in ")) << "saving goes to the data manager";

  // The advert facade, not a stand-in, says whether an interstitial is due and ready.
  EXPECT_EQ(LevelServices::IsTimeToShowAds(), AdsManager::IsTimeToShowAds());
  EXPECT_EQ(LevelServices::InterstitialIsReady(), AdsManager::InterstitialIsReady());
}

}  // namespace
