// Attribution events: each kind counts in the preferences, across restarts, and is sent with
// its count or with its one given parameter.
#include <gtest/gtest.h>

#include "platform/storage/Preferences.h"
#include "services/ServicesGameFixture.h"

using namespace lumora;
using Id = lumora::AppsflyerHelper::eventId;

namespace {

// Logs attribution events through the static helper and compares the two places they reach: the
// record sent to the service and the count kept in the preferences under the event's own name. A
// helper must have been created first, otherwise a call has no effect. Restart() discards the
// objects but not the preferences, so counts go on from there.
class AppsflyerHelperTest : public services_test::ServicesGameTest {};

TEST_F(AppsflyerHelperTest, CountsGoOnAcrossARestart) {
  MakeAppsflyer();
  for (int i = 0; i < 3; ++i) AppsflyerHelper::Log(Id::af_rewarded_logicgame);
  EXPECT_EQ(Attribution().back(), "af_rewarded_logicgame:af_rewarded_logicgame=3");
  Restart();
  MakeAppsflyer();
  AppsflyerHelper::Log(Id::af_rewarded_logicgame);
  // The three calls before the restart left 3 in the preferences, so the next event carries 4 and
  // not 1.
  EXPECT_EQ(Attribution().back(), "af_rewarded_logicgame:af_rewarded_logicgame=4");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "[AppsflyerHelper] Log af_rewarded_logicgame 4"));
}

TEST_F(AppsflyerHelperTest, AnEventWithAParameterCarriesOnlyThatButStillCounts) {
  MakeAppsflyer();
  AppsflyerHelper::Log(Id::af_level_achieved, "level", "12");
  AppsflyerHelper::Log(Id::af_level_achieved, "level", "13");
  EXPECT_EQ(Attribution(), (std::vector<std::string>{"af_level_achieved:level=12", "af_level_achieved:level=13"}));
  EXPECT_EQ(engine::Preferences::Get().GetInt("af_level_achieved"), 2);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "[AppsflyerHelper] Log af_level_achieved level 13"));
}

TEST_F(AppsflyerHelperTest, BeforeTheHelperExistsNothingIsSentOrCounted) {
  AppsflyerHelper::Log(Id::af_inters_displayed);
  AppsflyerHelper::Log(Id::af_inters_displayed, "level", "1");
  EXPECT_TRUE(Attribution().empty());
  EXPECT_FALSE(engine::Preferences::Get().HasKey("af_inters_displayed"));
  // Zero can only mean that no helper exists, because a counted event returns at least 1.
  EXPECT_EQ(AppsflyerHelper::SetEvent(Id::af_inters_displayed), 0);
}

TEST_F(AppsflyerHelperTest, CountsAreReadFromThePreferencesAndWrittenBack) {
  engine::Preferences::Get().SetInt("af_inters_displayed", 41);
  engine::GameObject::Create("Attribution")->AddComponent<AppsflyerHelper>();
  // The tag follows the name of the object that carries the helper, here Attribution.
  EXPECT_EQ(AppsflyerHelper::State().TAG, "[Attribution] ");
  // The stored 41 is raised to 42 in memory and returned, while the preference keeps 41 until
  // SaveEvent writes it. A restart in between would lose the step.
  EXPECT_EQ(AppsflyerHelper::SetEvent(Id::af_inters_displayed, false), 42);
  EXPECT_EQ(engine::Preferences::Get().GetInt("af_inters_displayed"), 41) << "not saved without autoSave";
  AppsflyerHelper::SaveEvent();
  EXPECT_EQ(engine::Preferences::Get().GetInt("af_inters_displayed"), 42);
  Frames(1);
  // The debug setting is sent to the service as the helper starts, hence the frame before the
  // record is read.
  EXPECT_EQ(services_test::Events(engine::Services::kAttributionFile, "set_debug")[0]["on"], false);
}

}  // namespace
