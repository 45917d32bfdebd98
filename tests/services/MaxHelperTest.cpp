// The MAX adapter over the mediation stand-in: its start-up schedule, the quarter-second show
// wait, what it reports for each network callback, the banner and the paid impressions.
#include <gtest/gtest.h>

#include "platform/services/Network.h"
#include "platform/services/StandInMediationSdk.h"
#include "services/MaxHelper.h"
#include "services/ServicesGameFixture.h"

using namespace lumora;
using engine::LogLevel;
using engine::Services;
using services_test::Events;

namespace {

// Fixture whose set-up places Firebase, the data manager, the ads manager and the adapter, but
// leaves the SDK unstarted. Tests that need it call InitSdk first, and sdkReadyAt is then the zero
// point for the start-up times. The adapter belongs to the scene, so `max` is a plain pointer that
// must not be used once its object is destroyed.
class MaxHelperTest : public services_test::ServicesGameTest {
 protected:
  void SetUp() override {
    ServicesGameTest::SetUp();
    MakeFirebase();
    MakeData();
    Frames(1);  // analytics ready: records are logged
    MakeAds();
    max = MakeMax();
  }
  // Initialises the adapter directly and waits until the SDK reports ready.
  void InitSdk() {
    // The configured start-up takes 0.5 s, so the 2 s limit is reached only when readiness never
    // comes. ASSERT_TRUE in a helper leaves just the helper: the test would go on with sdkReadyAt
    // still 0.
    MaxHelper::Init(false);
    ASSERT_TRUE(Until([this] { return max->isInit; }, 2));
    sdkReadyAt = clock().time();
  }
  // Time of the first matching event in the adverts file, or -1 when there is none. With several
  // loads of one unit it gives the earliest.
  double TimeOf(const char* event, const char* unit) {
    for (const auto& e : Events(Services::kAdsFile, event))
      if (e.value("unit", "") == unit) return e["t"].get<double>();
    return -1;
  }
  // Appends every callback in order, so comparing the whole vector also shows that nothing else
  // was reported.
  AdCallback Record() {
    return [this](AdEvent e) { events.push_back(e); };
  }
  MaxHelper* max = nullptr;
  double sdkReadyAt = 0;
  std::vector<AdEvent> events;
};

// The three steps are measured from the moment isInit was seen, not from the start of the test.
// The tolerance of 0.05 s is three frames of 1/60 s.
TEST_F(MaxHelperTest, AfterTheSdkIsReadyTheBannerComesAt3sInterstitialsAt4sRewardedAt5s) {
  InitSdk();
  EXPECT_EQ(AdsBase<MaxHelper>::State().TAG, "[MAX] ");
  EXPECT_TRUE(AdsManager::State().isInit);
  // Runs 0.2 s past the last step, so all three events are in the file.
  Seconds(5.2);
  const double banner = TimeOf("create_banner", "banner-unit");
  const double inter = TimeOf("load", "inter-unit");
  const double reward = TimeOf("load", "reward-unit");
  // Rules out the -1 that TimeOf gives for a missing event.
  ASSERT_GT(banner, 0);
  EXPECT_NEAR(banner - sdkReadyAt, 3.0, 0.05);
  EXPECT_NEAR(inter - sdkReadyAt, 4.0, 0.05);
  EXPECT_NEAR(reward - sdkReadyAt, 5.0, 0.05);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "[MAX]: InterInit"));
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "[MAX]: RewardInit"));
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "[MAX]: advertisingId 00000000-0000-0000-0000-000000000000 False "));
}

TEST_F(MaxHelperTest, TheBannerIsABlackStripAtTheBottomAndIsAnnounced) {
  InitSdk();
  // The banner is created at 3 s and takes 0.5 s to load, so it is up at about 3.5 s, with 0.3 s
  // to spare.
  Seconds(3.8);
  ASSERT_TRUE(Services::Get().screen().banner());
  EXPECT_EQ(Services::Get().screen().banner()->unit, "banner-unit");
  EXPECT_EQ(Events(Services::kAdsFile, "create_banner")[0]["position"], "BottomCenter");
  EXPECT_EQ(Events(Services::kAdsFile, "banner_extra_parameter")[0]["value"], "false");
  EXPECT_EQ(Events(Services::kAdsFile, "banner_background")[0]["color"], "#000000ff");
  EXPECT_EQ(Analytics("show_ads_banner").size(), 1u);
  EXPECT_EQ(AdsManager::State().currentType, AdType::Banner);
  AdsManager::DestroyBanner();
  EXPECT_FALSE(Services::Get().screen().banner());
}

TEST_F(MaxHelperTest, AnInterstitialLoadedWithinTheWaitIsShownAtTheNextQuarter) {
  // Set before InitSdk so that the first scheduled load, at 4 s, already fails.
  ChangeConfig([](engine::ServicesConfig& c) { c.mediation.interstitial.loadFailRate = 1; });
  InitSdk();
  // The wait outlasts the retries, so the load timed below is the one that InterLoad starts and
  // not a late retry.
  Seconds(20);  // four failures: the first load and three retries
  EXPECT_EQ(Events(Services::kAdsFile, "load_failed", "INTER").size(), 4u);
  ChangeConfig([](engine::ServicesConfig& c) {
    c.mediation.interstitial.loadFailRate = 0;
    // The wait looks every 0.25 s. A load that takes 0.6 s is missed at 0.25 and 0.5 s and found
    // at 0.75 s, which is the time expected below.
    c.mediation.interstitial.loadLatency = 0.6;
  });
  max->InterLoad();
  // No frame is stepped between InterLoad and the show, so the load and the wait start at the same
  // clock time.
  const double requestedAt = clock().time();
  MaxHelper::ShowInterstitial(Record(), "ingame", "1", 1);
  ASSERT_TRUE(Until([this] { return !events.empty(); }, 3));
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::Success});
  EXPECT_NEAR(TimeOf("show", "inter-unit") - requestedAt, 0.75, 0.05) << "the quarter after the load";
}

// The counterpart of the test above: the load takes 1.1 s and the wait ends at 1 s, so the advert
// arrives just too late to be shown.
TEST_F(MaxHelperTest, AnInterstitialNotLoadedAfterTheWaitIsNotAvailableAndLoadsAgain) {
  ChangeConfig([](engine::ServicesConfig& c) { c.mediation.interstitial.loadFailRate = 1; });
  InitSdk();
  Seconds(20);
  ChangeConfig([](engine::ServicesConfig& c) {
    c.mediation.interstitial.loadFailRate = 0;
    c.mediation.interstitial.loadLatency = 1.1;
  });
  // Any value but 0 would do: it makes the reset checked at the end visible.
  AdsBase<MaxHelper>::State().InterCountTry = 2;
  max->InterLoad();
  const double requestedAt = clock().time();
  // Counted after InterLoad, so that its own load isn't taken for the new one that follows
  // NotAvailable.
  const size_t loadsBefore = Events(Services::kAdsFile, "load", "INTER").size();
  MaxHelper::ShowInterstitial(Record(), "ingame", "1", 1);
  ASSERT_TRUE(Until([this] { return !events.empty(); }, 3));
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::NotAvailable});
  // Until stops on the frame of the callback, so the clock still shows when the wait gave up.
  EXPECT_NEAR(clock().time() - requestedAt, 1.0, 0.05);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "[MAX] ShowInterstitial -> Not Ready"));
  EXPECT_EQ(AdsManager::State().currentEvent, AdEvent::Load) << "NotAvailable, then a new load";
  EXPECT_GT(Events(Services::kAdsFile, "load", "INTER").size(), loadsBefore) << "a new load was asked for";
  EXPECT_EQ(AdsBase<MaxHelper>::State().InterCountTry, 0);
  EXPECT_FALSE(Services::Get().screen().isShowing());
}

TEST_F(MaxHelperTest, EveryPaidImpressionIsTwoAnalyticsEventsWithTheSameParameters) {
  InitSdk();
  // The interstitial is asked for at 4 s and the rewarded video at 5 s, each with 1 s of loading.
  // Both are ready by about 6 s.
  Seconds(6.5);
  ASSERT_TRUE(AdsBase<MaxHelper>::State().InterIsReady);
  MaxHelper::ShowInterstitial(Record(), "ingame", "1");
  Until([] { return !Services::Get().screen().isShowing(); });
  const auto impressions = Analytics("ad_impression");
  const auto abi = Analytics("ad_impression_abi");
  // TestConfig sets the banner refresh to 0, and the test counts on one paid impression from the
  // banner. The banner loads first, so it is entry 0 and the interstitial entry 1.
  ASSERT_EQ(impressions.size(), 2u) << "the banner's and the interstitial's";
  ASSERT_EQ(abi.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(impressions[i]["params"].dump(), abi[i]["params"].dump());
  // Comparing the dumped text fixes the order of the keys as well as their values. The source NetA
  // and the value 0.002 are those TestConfig gives the interstitial.
  EXPECT_EQ(
      impressions[1]["params"].dump(),
      R"({"ad_platform":"AppLovin","ad_source":"NetA","ad_unit_name":"inter-unit","ad_format":"INTER","value":0.002,"currency":"USD"})");
  EXPECT_EQ(impressions[0]["params"]["ad_format"], "BANNER");
}

TEST_F(MaxHelperTest, AnInterstitialIsASuccessWhenDisplayedAndItsLoadIsAnnounced) {
  InitSdk();
  Seconds(6.5);
  EXPECT_EQ(Analytics("ad_inter_load").size(), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "[MAX] InterOnReady True"));
  MaxHelper::ShowInterstitial(Record(), "ingame", "2");
  // Two frames are enough for the Success while the advert is still on screen, so it comes from
  // the display and not from the close.
  Frames(2);
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::Success});
  EXPECT_FALSE(Services::Get().mediation().IsInterstitialReady("inter-unit")) << "shown once";
  Services::Get().screen().Click();
  Frames(1);
  EXPECT_EQ(Analytics("ad_inter_click").size(), 1u);
  EXPECT_EQ(AdsManager::State().currentEvent, AdEvent::Click);
  Until([] { return !Services::Get().screen().isShowing(); });
  Frames(1);
  EXPECT_TRUE(Services::Get().mediation().IsInterstitialReady("inter-unit") ||
              dynamic_cast<engine::StandInMediationSdk&>(Services::Get().mediation()).isLoading("inter-unit"))
      << "the close reloads";
}

TEST_F(MaxHelperTest, ADisplayFailureCountsAsALoadFailure) {
  InitSdk();
  Seconds(6.5);
  // Changed only after the interstitial has loaded, so what fails is the display and not the load.
  ChangeConfig([](engine::ServicesConfig& c) { c.mediation.interstitial.showFailRate = 1; });
  MaxHelper::ShowInterstitial(Record(), "ingame", "2");
  Frames(2);
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::Fail});
  // The game's time must run normally again after a failed show.
  EXPECT_EQ(clock().timeScale(), 1.0f);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "[MAX] InterOnLoadFailed inter-unit re-trying in 3 seconds 0/3"));
}

TEST_F(MaxHelperTest, ARewardedVideoSucceedsOnlyWithItsRewardAndAnEarlyCloseReportsNothing) {
  InitSdk();
  Seconds(6.5);
  ASSERT_TRUE(AdsBase<MaxHelper>::State().RewardIsReady);
  MaxHelper::ShowRewarded(Record(), "unlock", "3");
  Seconds(1);
  // Closes the video one second in. The two seconds that follow give a late callback time to turn
  // up before the test checks that there was none.
  Services::Get().screen().Close();  // before the reward
  Seconds(2);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "[MAX] AdHiddenEvent: reward-unit"));
  EXPECT_EQ(clock().timeScale(), 1.0f);

  // The closed video is used up, so the second show has to wait for the reload, which takes 1 s of
  // the 3 s allowed.
  ASSERT_TRUE(Until([] { return AdsBase<MaxHelper>::State().RewardIsReady; }, 3));
  MaxHelper::ShowRewarded(Record(), "unlock", "4");
  ASSERT_TRUE(Until([this] { return !events.empty(); }, 5));
  // The early close added nothing to the vector, so this single Success belongs to the second
  // show, which was left to run to its reward.
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::Success});
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "[MAX] AdReceivedRewardEvent: reward-unit"));
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "ADS RewardOnShowSuscess: [MediationAdInfo adUnitIdentifier: reward-unit"));
}

TEST_F(MaxHelperTest, OfflineLoadsOnlyReportNotInternet) {
  InitSdk();
  // The network goes down only after the SDK is ready, so the start-up schedule still runs and
  // each of its steps meets the missing connection.
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  Seconds(6);
  EXPECT_TRUE(Events(Services::kAdsFile, "load", "INTER").empty());
  EXPECT_TRUE(Events(Services::kAdsFile, "create_banner").empty());
  EXPECT_EQ(AdsManager::State().currentEvent, AdEvent::NotInternet);
  // The rewarded load at 5 s is the last step of the schedule, so its type is the one left in the
  // shared state.
  EXPECT_EQ(AdsManager::State().currentType, AdType::VideoReward);
}

TEST_F(MaxHelperTest, WithoutAnInstanceTheShowsSayInstanceNull) {
  engine::GameObject::Destroy(max->gameObject());
  // Steps a frame after Destroy, so that the adapter is gone before the static calls look for it.
  Frames(1);
  MaxHelper::ShowInterstitialDoNotWait(Record(), "p", "i");
  MaxHelper::ShowRewardedDoNotWait(Record(), "p", "i");
  MaxHelper::ShowInterstitial(Record(), "p", "i");
  MaxHelper::Init(false);
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::Fail}) << "only the interstitial's direct form calls back";
  // One error for each of the four calls above, Init included.
  EXPECT_EQ(log_.Count(LogLevel::Error, "instance NULL"), 4u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "[MAX] instance NULL")) << "Init names the network first";
}

TEST_F(MaxHelperTest, TheSdkKeyReachesTheSdkButNoFile) {
  InitSdk();
  Seconds(6);
  // Checked first: the searches below mean something only if the key was really handed over.
  EXPECT_TRUE(dynamic_cast<engine::StandInMediationSdk&>(Services::Get().mediation()).hasSdkKey());
  for (const char* file : {Services::kAdsFile, Services::kAnalyticsFile, Services::kAttributionFile})
    for (const auto& line : services_test::ReadEvents(file))
      EXPECT_EQ(line.dump().find("test-sdk-key-0001"), std::string::npos) << line.dump();
  for (const auto& entry : log_.Entries()) EXPECT_EQ(entry.text.find("test-sdk-key-0001"), std::string::npos);
}

}  // namespace
