// App-open adverts (shown on launch and on return from the background, unless switched off or
// the game just showed its own advert) and the backfill interstitial with its back-off.
#include <gtest/gtest.h>

#include "services/GoogleMobileAdsManager.h"
#include "services/ServicesGameFixture.h"

using namespace lumora;
using engine::LocalDateTime;
using engine::Services;
using services_test::Events;

namespace {

// Plays app-open and backfill adverts on the test screen and follows them through callbacks,
// manager fields and service records. SetUp creates the services, then the data with the app-open
// switch on, then the adverts, whose creation already starts an app-open load. An app-open advert
// is loaded, shown and loaded again by the manager itself, while a backfill has to be requested
// the first time. Failure rates are changed in the middle of a test, so their place before or
// after a load decides which stage fails.
class GoogleMobileAdsManagerTest : public services_test::ServicesGameTest {
 protected:
  void SetUp() override {
    ServicesGameTest::SetUp();
    MakeFirebase();
    MakeAppsflyer();
    data = MakeData();
    // Set explicitly so that the switch does not hold back the shows under test; one test turns it
    // off again.
    data->GameConfig().isShowAOA = true;
    MakeAds();
    manager = GoogleMobileAdsManager::Instance();
  }
  void UntilAppOpenLoaded() {
    ASSERT_TRUE(Until([this] { return manager->IsAOAAdAvailable(); }, 2));
  }
  size_t Presented() { return Events(Services::kAdsFile, "presented", "APPOPEN").size(); }
  void Resume() {
    // Pause and resume follow each other without a frame between them. Only the resume can bring
    // up an advert, and the caller runs a frame before counting.
    engine().ApplicationPause(true);
    engine().ApplicationPause(false);
  }
  DataManager* data = nullptr;
  GoogleMobileAdsManager* manager = nullptr;
  int callbacks = 0;
};

TEST_F(GoogleMobileAdsManagerTest, SwitchedOffTheCallbackRunsAtOnceAndNothingShows) {
  UntilAppOpenLoaded();
  data->GameConfig().isShowAOA = false;
  manager->ShowAOAIfAvailable([this] { ++callbacks; });
  EXPECT_EQ(callbacks, 1);
  Frames(2);
  EXPECT_FALSE(Services::Get().screen().isShowing());
}

TEST_F(GoogleMobileAdsManagerTest, WithNothingLoadedAShowStartsALoadAndWaits) {
  EXPECT_FALSE(manager->IsAOAAdAvailable()) << "the load started at creation takes a while";
  // The load started at creation is already on record, so only the increase counts.
  const size_t loads = Events(Services::kAdsFile, "load", "APPOPEN").size();
  manager->ShowAOAIfAvailable([this] { ++callbacks; });
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(Events(Services::kAdsFile, "load", "APPOPEN").size(), loads + 1);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "[AOA] start load: 2026-01-15 12:00:"));
}

TEST_F(GoogleMobileAdsManagerTest, AShownAdvertRunsItsCallbackAtTheImpressionAndAtTheDismissal) {
  UntilAppOpenLoaded();
  manager->adsPosition = "open_app";
  manager->ShowAOAIfAvailable([this] { ++callbacks; });
  EXPECT_TRUE(Services::Get().screen().isShowing());
  // The screen is taken at once, but the SDK's report of the impression is handled in the next
  // frame; the flag and the first callback follow from it.
  Frames(1);
  EXPECT_TRUE(manager->isShowingAd);
  EXPECT_EQ(callbacks, 1);
  // The step of 100 would make a callback that ran by mistake stand out from the two expected
  // ones.
  manager->ShowAOAIfAvailable([this] { callbacks += 100; });
  EXPECT_EQ(callbacks, 1) << "already on screen: nothing";
  ASSERT_TRUE(Until([] { return !Services::Get().screen().isShowing(); }, 3));
  Frames(1);
  // One show runs the same action twice, so callers must pass one that tolerates a second call.
  EXPECT_EQ(callbacks, 2);
  EXPECT_FALSE(manager->isShowingAd);
  EXPECT_FALSE(manager->IsAOAAdAvailable());
  EXPECT_TRUE(Until([this] { return manager->IsAOAAdAvailable(); }, 1)) << "a new one loads";

  const auto opened = Analytics("ads_open_app");
  // The two callbacks do not mean two records: the opening is logged once, in analytics and in
  // attribution alike.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["params"].dump(), R"({"AdsStatus":"_success","AdsPosition":"open_app"})");
  EXPECT_EQ(Attribution(), std::vector<std::string>{"af_ads_open_app:af_ads_open_app=1"});
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "Received paid event. (currency: USD, value: 0.004"));
}

TEST_F(GoogleMobileAdsManagerTest, APresentationFailureIsReportedAndReloads) {
  UntilAppOpenLoaded();
  // Changed after the load, so the advert is available and only its presentation fails.
  ChangeConfig([](engine::ServicesConfig& c) { c.mobileAds.appOpen.showFailRate = 1; });
  manager->adsPosition = "application_pause";
  manager->ShowAOAIfAvailable([this] { ++callbacks; });
  Frames(1);
  // A failed show runs the callback once, because no dismissal follows.
  EXPECT_EQ(callbacks, 1);
  EXPECT_FALSE(manager->isShowingAd);
  EXPECT_FALSE(manager->IsAOAAdAvailable());
  const auto failed = Analytics("ads_open_app");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0]["params"]["AdsStatus"], "_fail");
  EXPECT_EQ(failed[0]["params"]["AdsPosition"], "application_pause");
  EXPECT_TRUE(Until([this] { return manager->IsAOAAdAvailable(); }, 1));
}

TEST_F(GoogleMobileAdsManagerTest, ReturningFromTheBackgroundSkipsTheFirstResumeAndTheOneAfterAGameAdvert) {
  UntilAppOpenLoaded();
  Resume();
  Frames(1);
  EXPECT_EQ(Presented(), 0u) << "the first resume after creation";

  // The flag covers one resume. The resume that finds it set clears it and shows nothing, and the
  // one after that shows the advert, which is still loaded.
  AdsManager::State().isShowCheckAOA = true;  // the game just opened an interstitial
  Resume();
  Frames(1);
  EXPECT_EQ(Presented(), 0u);
  EXPECT_FALSE(AdsManager::State().isShowCheckAOA) << "consumed";

  Resume();
  Frames(1);
  EXPECT_EQ(Presented(), 1u);
  EXPECT_EQ(manager->adsPosition, "application_pause");
}

TEST_F(GoogleMobileAdsManagerTest, BackfillLoadFailuresBackOffUpTo64SecondsAndASuccessResetsIt) {
  ChangeConfig([](engine::ServicesConfig& c) {
    c.mobileAds.interstitial.loadFailRate = 1;
    c.mobileAds.interstitial.loadLatency = 0.1;
  });
  manager->RequestAndLoadInterstitialAd();
  std::vector<double> starts;
  auto loadTimes = [] {
    std::vector<double> out;
    for (const auto& e : Events(Services::kAdsFile, "load", "INTER")) out.push_back(e["t"].get<double>());
    return out;
  };
  // The waits add up to 190 seconds and the seven failed loads before the eighth start take 0.1
  // each, so that start falls at 190.7, inside the 191 seconds run here.
  Seconds(2 + 4 + 8 + 16 + 32 + 64 + 64 + 1);
  starts = loadTimes();
  ASSERT_GE(starts.size(), 8u);
  // Two starts lie one load time and one wait apart, hence the 0.1 taken off: a gap of 2.1 seconds
  // means a wait of 2. The wait doubles with each failure until it stays at 64.
  const double expected[] = {2, 4, 8, 16, 32, 64, 64};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_NEAR(starts[i + 1] - starts[i] - 0.1, expected[i], 0.05) << "wait before attempt " << i + 2;

  ChangeConfig([](engine::ServicesConfig& c) { c.mobileAds.interstitial.loadFailRate = 0; });
  // The next attempt may be up to 64 seconds away, so the limit has to be longer than that.
  ASSERT_TRUE(Until([this] { return manager->InterstitialIsReady(); }, 70));
  EXPECT_EQ(manager->interstitialRetryAttempt, 0);

  // After a success the back-off starts again from 2 seconds.
  ChangeConfig([](engine::ServicesConfig& c) { c.mobileAds.interstitial.loadFailRate = 1; });
  manager->RequestAndLoadInterstitialAd();
  // Enough for the new load to fail after 0.1 seconds and be repeated 2 seconds later, which gives
  // the last two starts compared below.
  Seconds(2.5);
  starts = loadTimes();
  EXPECT_NEAR(starts[starts.size() - 1] - starts[starts.size() - 2] - 0.1, 2.0, 0.05);
  EXPECT_EQ(GoogleMobileAdsManager::BackfillRetryDelay(1), 2);
  // Nine doublings would give 512, which the limit cuts to 64.
  EXPECT_EQ(GoogleMobileAdsManager::BackfillRetryDelay(9), 64);
}

TEST_F(GoogleMobileAdsManagerTest, ClosingABackfillRestartsTheIntervalAFailureToShowDoesNot) {
  manager->RequestAndLoadInterstitialAd();
  ASSERT_TRUE(Until([this] { return manager->InterstitialIsReady(); }, 1));
  AdsManager::State().LastTimeShowAd = LocalDateTime::FromParts(1999, 1, 1);
  int done = 0, failed = 0;
  manager->ShowInterstitialAd([&] { ++done; }, [&] { ++failed; });
  EXPECT_EQ(clock().timeScale(), 1.0f) << "the backfill does not freeze the game";
  ASSERT_TRUE(Until([] { return !Services::Get().screen().isShowing(); }, 3));
  Frames(1);
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(AdsManager::State().LastTimeShowAd.seconds, clock().localNow().seconds, 0.1);
  EXPECT_FALSE(GoogleMobileAdsManager::State().actionFullAds);
  ASSERT_TRUE(Until([this] { return manager->InterstitialIsReady(); }, 2)) << "reloaded half a second later";

  AdsManager::State().LastTimeShowAd = LocalDateTime::FromParts(1999, 1, 1);
  // Set once the second advert is loaded, so only its presentation fails.
  ChangeConfig([](engine::ServicesConfig& c) { c.mobileAds.interstitial.showFailRate = 1; });
  manager->ShowInterstitialAd([&] { ++done; }, [&] { ++failed; });
  Frames(1);
  EXPECT_EQ(done, 2) << "the done action runs on a failure to show too";
  // The failed action is kept for a request that finds nothing loaded. A caller that must tell a
  // shown advert from a failed one cannot do so by the done action.
  EXPECT_EQ(failed, 0);
  // The year is still 1999: a presentation that failed does not cost the player's next advert its
  // turn.
  EXPECT_EQ(AdsManager::State().LastTimeShowAd.Split().year, 1999);
}

TEST_F(GoogleMobileAdsManagerTest, NoBackfillLoadedRunsTheFailedActionAtOnce) {
  int done = 0, failed = 0;
  // Set-up loads only the app-open advert, so no backfill is there until one is requested.
  manager->ShowInterstitialAd([&] { ++done; }, [&] { ++failed; });
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(manager->InterstitialIsReady());
}

TEST_F(GoogleMobileAdsManagerTest, TheLastManagerCreatedIsTheInstance) {
  auto* object = engine::GameObject::Create("Second");
  // While the object is inactive the component does not start, which leaves time to fill in the
  // unit ids. Activating it picks the ids for the platform and loads the app-open advert at once,
  // so ids set later would miss that load.
  object->SetActive(false);
  auto* second = object->AddComponent<GoogleMobileAdsManager>();
  second->AOA_UNIT_ID_ANDROID = "aoa-android";
  second->AOA_UNIT_ID_IOS = "aoa-ios";
  second->BACKFILL_UNIT_ID_ANDROID = "backfill-android";
  object->SetActive(true);
  EXPECT_EQ(GoogleMobileAdsManager::Instance(), second);
  EXPECT_EQ(second->AOA_UNIT_ID, "aoa-android");
  EXPECT_EQ(second->BACKFILL_UNIT_ID, "backfill-android");
  EXPECT_EQ(Events(Services::kAdsFile, "load", "APPOPEN").back()["unit"], "aoa-android");
}

}  // namespace
