// The analytics gateway: records logged by the field rule once the service is ready, bare
// events at once, and the remote-configuration step with its defaults, the app-open switch
// carried to the next run, and its stop at a value that is not a whole number.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/services/Network.h"
#include "platform/storage/Preferences.h"
#include "services/FeatureRecord.h"
#include "services/ServicesGameFixture.h"

using namespace lumora;
using engine::LogLevel;
using engine::Services;

namespace {

// Runs the analytics gateway against a remote configuration written by the test and checks what it
// logs, what it changes in the game configuration and what it keeps in the preferences. Creating
// the data manager starts the gateway: a dependency check comes first, then the defaults, the
// fetch and the step that applies the values. Records are accepted only after the check has
// passed, so tests let time run before they log. WriteRemote must come before the start, since the
// values are fetched once per run.
class FirebaseManagerTest : public services_test::ServicesGameTest {
 protected:
  void WriteRemote(const std::string& text) { std::ofstream(data_.path() / "remote_config.json") << text; }
  // The data manager starts the gateway; until the remote step is over (or one second).
  DataManager* StartWithCompletion() {
    MakeFirebase();
    auto* data = MakeData();
    // MakeData has already set Init going, so the completion is placed in the state directly. It
    // is in time because the dependency check answers only during the second that follows.
    FirebaseManager::State().OnDataLoaded = [this] { ++completions; };  // as if passed to Init
    Seconds(1);
    return data;
  }
  // Logs one record and returns the newest event as its name and its compact parameters. Because
  // the newest event is read, the gateway must be ready; (none) comes back only when nothing at
  // all has been logged.
  std::string Params(const FeatureRecord& record) {
    FirebaseManager::Instance()->LogEvent(record);
    const auto events = services_test::Events(Services::kAnalyticsFile, "log_event");
    if (events.empty()) return "(none)";
    return events.back()["name"].get<std::string>() + " " +
           events.back().value("params", services_test::Json::object()).dump();
  }
  int completions = 0;
};

TEST_F(FirebaseManagerTest, RecordsAreLoggedByTheFieldRule) {
  MakeFirebase();
  MakeData();
  Seconds(0.5);
  ASSERT_TRUE(FirebaseManager::Instance()->firebaseIsReady);

  // Values travel as text and the time loses its fraction without rounding: 95.9 is sent as 95.
  EXPECT_EQ(Params(FEATURE_LEVEL_COMPLETE(12, 95.9)), R"(level_pass {"level":"12","timeplayed":"95"})");
  EXPECT_EQ(Params(FEATURE_LEVEL_START(3)), R"(level_start {"level":"3"})");
  EXPECT_EQ(Params(FEATURE_AD_INTER_SHOW{}), "ad_inter_show {}");
  FEATURE_ADS_OPEN_APP none;
  none.AdsPosition = "open_app";
  EXPECT_EQ(Params(none), R"(ads_open_app {"AdsPosition":"open_app"})") << "a NONE status is left out";
  FEATURE_ADS_OPEN_APP success;
  success.AdsStatus = FEATURE_ADS_OPEN_APP::STATUS_RESULT::_success;
  success.AdsPosition = "application_pause";
  EXPECT_EQ(Params(success), R"(ads_open_app {"AdsStatus":"_success","AdsPosition":"application_pause"})");
  EXPECT_EQ(Params(FEATURE_ADS_REWARD_CLICK{}), "ads_reward_click {}") << "an unset placement is left out";
  FEATURE_ADS_REWARD_FAIL fail;
  fail.placement = "7";
  fail.errormsg = "NotAvailable";
  EXPECT_EQ(Params(fail), R"(ads_reward_fail {"placement":"7","errormsg":"NotAvailable"})");
  FEATURE_AD_INTER_FAIL textNone;
  textNone.errormsg = "NONE";
  EXPECT_EQ(Params(textNone), "ad_inter_fail {}") << "any value reading NONE is left out";
}

TEST_F(FirebaseManagerTest, RecordsBeforeTheDependencyCheckAreDroppedBareEventsAreNot) {
  MakeFirebase();
  MakeData();
  FirebaseManager::Instance()->LogEvent(FEATURE_LEVEL_START(1));
  // The static overload that takes a bare name does not wait for the dependency check, whereas the
  // record overload on the instance does. Of the three calls, this one and the one for level 2
  // remain.
  FirebaseManager::LogEvent("no_internet");
  Seconds(0.5);
  FirebaseManager::Instance()->LogEvent(FEATURE_LEVEL_START(2));
  const auto events = services_test::Events(Services::kAnalyticsFile, "log_event");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["name"], "no_internet");
  EXPECT_EQ(events[1]["params"]["level"], "2");
}

TEST_F(FirebaseManagerTest, UnavailableDependenciesLogTheStatusCallTheCompletionAndDropRecordsForTheRun) {
  // Changed before the start, because the dependency check runs then and its result holds for the
  // rest of the run.
  ChangeConfig([](engine::ServicesConfig& c) { c.analytics.dependencyStatus = "UnavailableMissing"; });
  StartWithCompletion();
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "UnavailableMissing"));
  EXPECT_EQ(completions, 1);
  FirebaseManager::Instance()->LogEvent(FEATURE_LEVEL_START(1));
  EXPECT_TRUE(Analytics("level_start").empty());
  // No fetch either: the failed check ends the start before the remote step, yet the completion
  // still runs so that whoever waits for it can go on.
  EXPECT_TRUE(services_test::Events(Services::kAnalyticsFile, "fetch").empty());
}

TEST_F(FirebaseManagerTest, AFirstRunWithoutConnectionKeepsTheDefaults) {
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  // A value of 5 is there to be fetched, so the 30 seconds seen below prove that the fetch did not
  // get through.
  WriteRemote(R"({"time_show_ad": 5})");
  DataManager* data = StartWithCompletion();
  const GameConfig& config = data->GameConfig();
  EXPECT_TRUE(config.isShowAOA) << "the preference's default \"1\"";
  EXPECT_EQ(config.timePlayToShowAds, 30);
  EXPECT_FALSE(config.isShowRate);
  EXPECT_FALSE(data->IsSetupRemoteConfig()) << "the fetch failed";
  EXPECT_EQ(completions, 1);
  // The switch is written back even though the fetch failed, so the next run finds a stored value.
  EXPECT_EQ(engine::Preferences::Get().GetString("is_show_aoa"), "1");
  const auto defaults = services_test::Events(Services::kAnalyticsFile, "set_defaults");
  ASSERT_EQ(defaults.size(), 1u);
  EXPECT_EQ(defaults[0]["defaults"].dump(),
            R"({"is_show_aoa":"1","rating_config":"0","time_show_ad":"30","time_show_ad_long":"45"})");
}

TEST_F(FirebaseManagerTest, FetchedValuesTuneTheGameAndTheAppOpenSwitchHoldsInTheNextRun) {
  // Whole numbers are accepted both bare and as text, and the switches read 1 as on and 0 as off.
  WriteRemote(R"({"time_show_ad": 20, "time_show_ad_long": "60", "rating_config": 1, "is_show_aoa": 0})");
  DataManager* data = StartWithCompletion();
  EXPECT_TRUE(data->IsSetupRemoteConfig());
  EXPECT_EQ(data->GameConfig().timePlayToShowAds, 20);
  EXPECT_EQ(data->GameConfig().timePlayToShowAdsLong, 60);
  EXPECT_TRUE(data->GameConfig().isShowRate);
  EXPECT_FALSE(data->GameConfig().isShowAOA);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "timePlayToShowAds: 20 isShowRate: True isShowAOA: False"));

  // Next run, offline: the switch is off before any fetch could answer.
  Restart();
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  // With neither a connection nor a remote file, the preference saved by the first run is the only
  // source left for a switch that is off.
  std::remove((data_.path() / "remote_config.json").c_str());
  MakeFirebase();
  auto* next = engine::GameObject::Create("DataManager")->AddComponent<DataManager>();
  // A single frame is enough to load the data but too short for the delayed dependency check, so
  // the switch must already be in place at loading.
  Frames(1);
  EXPECT_FALSE(next->GameConfig().isShowAOA);
  EXPECT_EQ(next->GameConfig().timePlayToShowAds, 30) << "other values are not carried over";
}

TEST_F(FirebaseManagerTest, AValueThatIsNotAWholeNumberStopsTheStepAtThatKey) {
  // Stored beforehand, so that the remote 0 would show if the step still reached the preference.
  engine::Preferences::Get().SetString("is_show_aoa", "1");
  // The keys are applied in a fixed order: time_show_ad, time_show_ad_long, rating_config,
  // is_show_aoa. 25 is taken over, 4.5 stops the step, and the last two are not read, so a bad
  // value also blocks the good ones behind it.
  WriteRemote(R"({"time_show_ad": 25, "time_show_ad_long": "4.5", "rating_config": 1, "is_show_aoa": 0})");
  DataManager* data = StartWithCompletion();
  EXPECT_EQ(data->GameConfig().timePlayToShowAds, 25) << "the key before it was applied";
  EXPECT_EQ(data->GameConfig().timePlayToShowAdsLong, 45);
  EXPECT_FALSE(data->GameConfig().isShowRate) << "the keys after it keep their values";
  EXPECT_TRUE(data->GameConfig().isShowAOA);
  EXPECT_EQ(engine::Preferences::Get().GetString("is_show_aoa"), "1") << "the preference is not written";
  EXPECT_EQ(completions, 0) << "the completion is not called";
  EXPECT_EQ(log_.Count(LogLevel::Error, "time_show_ad_long"), 1u);
}

TEST_F(FirebaseManagerTest, EmptyTimesKeepTheCurrentSettings) {
  // Empty text is no error, unlike 4.5 above: the key is passed over, the keys after it are
  // applied and the completion runs.
  WriteRemote(R"({"time_show_ad": "", "time_show_ad_long": "", "rating_config": 0, "is_show_aoa": 1})");
  DataManager* data = StartWithCompletion();
  EXPECT_EQ(data->GameConfig().timePlayToShowAds, 30);
  EXPECT_EQ(completions, 1);
}

TEST_F(FirebaseManagerTest, ASecondInitInTheSameRunOnlyCompletesAndChecksAgain) {
  WriteRemote(R"({"time_show_ad": 20})");
  StartWithCompletion();
  ASSERT_EQ(services_test::Events(Services::kAnalyticsFile, "fetch").size(), 1u);
  // Adding 10 tells this completion from the first, which added 1, so 11 means that each ran
  // exactly once. The dependency check is repeated, but defaults and fetch stay at one.
  FirebaseManager::Init([this] { completions += 10; });
  EXPECT_EQ(completions, 11) << "at once";
  Seconds(1);
  EXPECT_EQ(services_test::Events(Services::kAnalyticsFile, "fetch").size(), 1u) << "once per run";
  EXPECT_EQ(services_test::Events(Services::kAnalyticsFile, "check_dependencies").size(), 2u);
  EXPECT_EQ(services_test::Events(Services::kAnalyticsFile, "set_defaults").size(), 1u);
}

TEST_F(FirebaseManagerTest, TheFirstManagerWinsAndLaterCopiesGo) {
  auto* first = MakeFirebase();
  engine::GameObject* secondObject = engine::GameObject::Create("FirebaseManager (1)");
  secondObject->AddComponent<FirebaseManager>();
  // The later copy removes itself together with its object, which is gone after this frame; the
  // first one stays and outlives scene changes.
  Frames(1);
  EXPECT_EQ(FirebaseManager::Instance(), first);
  EXPECT_EQ(engine::GameObject::Find("FirebaseManager (1)"), nullptr);
  EXPECT_TRUE(first->gameObject()->persistent());
}

TEST_F(FirebaseManagerTest, WithoutAManagerInitMakesOne) {
  // No manager is created by hand here, so Init has to make one, and it must accept a null
  // completion.
  DataManager::SetAnalyticsInit([] { FirebaseManager::Init(nullptr); });  // as the program does
  MakeData();
  ASSERT_NE(FirebaseManager::Instance(), nullptr) << "the data manager started the gateway";
  Seconds(0.5);
  EXPECT_TRUE(FirebaseManager::Instance()->firebaseIsReady);
}

}  // namespace
