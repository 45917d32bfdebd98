// The mediation SDK in test mode: loads after their latency (or fail), shown adverts cover the
// screen until closed and pay one impression, the reward comes from another thread before the
// close, the random outcomes follow the seed, and the SDK key never reaches a file.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/services/MediationSdk.h"
#include "platform/services/Network.h"
#include "platform/services/Services.h"
#include "platform/services/ServicesTestSupport.h"
#include "support/EngineFixture.h"

using engine::MediationAdInfo;
using engine::MediationErrorInfo;
using engine::MediationSdk;
using engine::Services;
using engine::ServicesConfig;
using services_test::Events;

namespace {

// Gives each kind of advert fixed timings with no random failures, so the tests can step time to
// just before or just after an event. Callbacks are recorded in calls and paid, and what the SDK
// wrote is read back from its event file.
class StandInMediationSdkTest : public testing_support::EngineTest {
 protected:
  static ServicesConfig TestConfig() {
    ServicesConfig c;
    c.mediation.initLatency = 0.5;
    // By position: loads in 1.0 s, never fails, runs 2.0 s and pays 0.002 through NetA. The waits
    // in the tests are built on these numbers.
    c.mediation.interstitial = {1.0, 0.0, 0.0, 2.0, 0.002, "NetA"};
    c.mediation.rewarded = {1.0, 0.0, 0.0, 3.0, 0.01, "NetB"};
    c.mediation.banner = {0.5, 0.0, 0.0, 0.0, 0.0003, "NetC"};
    // Added to the advert's length before it closes by itself: an interstitial is gone after 2.0 +
    // 0.25 = 2.25 s and a rewarded video after 3.25 s.
    c.closeDelay = 0.25;
    return c;
  }
  void SetUp() override {
    Configure(TestConfig());
    Services::Get().SetDeterministic(true);
  }
  void Configure(const ServicesConfig& c) { Services::Get().Configure(c); }
  MediationSdk& sdk() { return Services::Get().mediation(); }
  // Tests call this again after Restart(), so it sets the deterministic mode and clears the flag
  // itself instead of relying on SetUp. The wait of 0.6 s covers the 0.5 s start-up.
  void Initialize() {
    Services::Get().SetDeterministic(true);
    initialized = false;
    sdk().SetOnSdkInitialized([this] { initialized = true; });
    sdk().InitializeSdk();
    Seconds(0.6);
    // A failed ASSERT leaves only this helper; the calling test would go on.
    ASSERT_TRUE(initialized);
  }
  // Records every interstitial callback as "name:unit".
  void RecordInterstitials() {
    MediationSdk::InterstitialCallbacks cb;
    cb.onLoaded = [this](const std::string& u, const MediationAdInfo&) { calls.push_back("loaded:" + u); };
    cb.onLoadFailed = [this](const std::string& u, const MediationErrorInfo& e) {
      // Failures also carry their code, so a test can tell the reasons apart, as in
      // "loadFailed:offline:-1009".
      calls.push_back("loadFailed:" + u + ":" + std::to_string(e.code));
    };
    cb.onDisplayed = [this](const std::string& u, const MediationAdInfo&) { calls.push_back("displayed:" + u); };
    cb.onDisplayFailed = [this](const std::string& u, const MediationErrorInfo& e, const MediationAdInfo&) {
      calls.push_back("displayFailed:" + u + ":" + std::to_string(e.code));
    };
    cb.onClicked = [this](const std::string& u, const MediationAdInfo&) { calls.push_back("clicked:" + u); };
    cb.onHidden = [this](const std::string& u, const MediationAdInfo&) { calls.push_back("hidden:" + u); };
    cb.onRevenuePaid = [this](const std::string& u, const MediationAdInfo& info) {
      calls.push_back("paid:" + u);
      // Keeps the whole info, since the calls list shows only that a payment came and not its
      // amount, network or placement.
      paid.push_back(info);
    };
    sdk().SetInterstitialCallbacks(cb);
  }
  bool initialized = false;
  std::vector<std::string> calls;
  std::vector<MediationAdInfo> paid;
};

TEST_F(StandInMediationSdkTest, AnInterstitialLoadsAfterItsLatencyShowsUntilClosedAndPaysOnce) {
  Initialize();
  RecordInterstitials();
  sdk().LoadInterstitial("inter-1");
  // 0.9 s is short of the 1.0 s load latency; the next 0.2 s brings the total to 1.1 s.
  Seconds(0.9);
  EXPECT_FALSE(sdk().IsInterstitialReady("inter-1"));
  Seconds(0.2);
  EXPECT_TRUE(sdk().IsInterstitialReady("inter-1"));
  EXPECT_EQ(calls, (std::vector<std::string>{"loaded:inter-1"}));

  clock().SetTimeScale(0);  // what the game does while an advert is up: the stand-in runs on real time
  sdk().ShowInterstitial("inter-1", "ingame");
  EXPECT_TRUE(Services::Get().screen().isShowing());
  // Checked before any frame has run: showing uses up the loaded advert at once, not when it
  // closes.
  EXPECT_FALSE(sdk().IsInterstitialReady("inter-1")) << "an advert is shown once";
  // The callbacks are awaited for one frame, after which the advert counts as displayed and has
  // paid.
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"loaded:inter-1", "displayed:inter-1", "paid:inter-1"}));
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0].adUnitIdentifier, "inter-1");
  EXPECT_EQ(paid[0].adFormat, "INTER");
  EXPECT_EQ(paid[0].networkName, "NetA");
  EXPECT_EQ(paid[0].placement, "ingame");
  EXPECT_DOUBLE_EQ(paid[0].revenue, 0.002);

  Services::Get().screen().Click();
  // About 2.0 s into the advert, past its length but short of the 2.25 s at which it closes; the
  // further 0.3 s goes beyond that.
  Seconds(2.0);
  EXPECT_TRUE(Services::Get().screen().isShowing()) << "still up until length + close delay";
  Seconds(0.3);
  EXPECT_FALSE(Services::Get().screen().isShowing());
  Frames(1);
  EXPECT_EQ(calls.back(), "hidden:inter-1");
  // Index 3 comes right after loaded, displayed and paid, so the click was reported while the
  // advert was still up.
  EXPECT_EQ(calls[3], "clicked:inter-1");

  const auto revenue = Events(Services::kAdsFile, "revenue_paid");
  ASSERT_EQ(revenue.size(), 1u);
  EXPECT_EQ(revenue[0]["unit"], "inter-1");
  EXPECT_EQ(revenue[0]["format"], "INTER");
  EXPECT_EQ(revenue[0]["network"], "NetA");
  EXPECT_EQ(revenue[0]["placement"], "ingame");
  EXPECT_EQ(revenue[0]["revenue"], 0.002);
  EXPECT_EQ(Events(Services::kAdsFile, "hidden").size(), 1u);
}

TEST_F(StandInMediationSdkTest, LoadsFailWhenOfflineOrBeforeInitialisationAndShowsFailWhenNotReady) {
  RecordInterstitials();
  // Initialize has not been called yet, so this load is refused with its own code instead of
  // waiting out the latency.
  sdk().LoadInterstitial("early");
  Seconds(0.2);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "loadFailed:early:-5601");

  Initialize();
  // Set only after the SDK has started, so this failure is due to the network and not to a missing
  // initialisation.
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  sdk().LoadInterstitial("offline");
  Seconds(0.2);
  EXPECT_EQ(calls.back(), "loadFailed:offline:-1009") << "fails fast, long before the load latency";

  // The load for this unit failed, so there is nothing to show: the screen stays free and the
  // failure arrives with the next frame.
  sdk().ShowInterstitial("offline", "p");
  EXPECT_FALSE(Services::Get().screen().isShowing());
  Frames(1);
  EXPECT_EQ(calls.back(), "displayFailed:offline:-24");
  EXPECT_EQ(Events(Services::kAdsFile, "load_failed").size(), 2u);
  EXPECT_EQ(Events(Services::kAdsFile, "display_failed").size(), 1u);
}

// The calls come at 0, 0.5 and 1.1 s, with the first load done at 1.0 s, so the second meets a
// load in progress and the third a finished one.
TEST_F(StandInMediationSdkTest, ARepeatedLoadIsIgnoredWhileLoadingOrLoaded) {
  Initialize();
  RecordInterstitials();
  sdk().LoadInterstitial("u");
  Seconds(0.5);
  sdk().LoadInterstitial("u");
  Seconds(0.6);
  sdk().LoadInterstitial("u");
  // Long enough for a load wrongly started at 1.1 s to finish at 2.1 s and show up as a second
  // "loaded".
  Seconds(1.2);
  EXPECT_EQ(calls, (std::vector<std::string>{"loaded:u"}));
  const auto loads = Events(Services::kAdsFile, "load");
  // Ignored requests are still written to the event file, with the reason beside them.
  ASSERT_EQ(loads.size(), 3u);
  EXPECT_EQ(loads[1]["ignored"], "already loading");
  EXPECT_EQ(loads[2]["ignored"], "already loaded");
}

// The order is the point: the reward is posted from the SDK's thread and still has to run on the
// main thread before onHidden. That is tightest with a close delay of 0, when the end of the
// countdown and the close fall in one frame.
TEST_F(StandInMediationSdkTest, TheRewardComesFromAnotherThreadAndReachesTheGameBeforeTheClose) {
  for (const double closeDelay : {0.25, 0.0}) {  // 0: the advert closes in the frame its countdown ends
    ServicesConfig c = TestConfig();
    c.closeDelay = closeDelay;
    Configure(c);
    Initialize();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> order;
    bool rewardOnOtherThread = false;
    MediationSdk::RewardedCallbacks cb;
    cb.onLoaded = [&](const std::string&, const MediationAdInfo&) { order.push_back("loaded"); };
    cb.onReceivedReward = [&](const std::string& unit, const engine::MediationReward&, const MediationAdInfo& info) {
      rewardOnOtherThread = std::this_thread::get_id() != mainThread;
      // A receiver may only queue work back to the main thread.
      engine().mainThread().Post(
          [&order, unit, placement = info.placement] { order.push_back("reward:" + unit + ":" + placement); });
    };
    cb.onHidden = [&](const std::string&, const MediationAdInfo&) { order.push_back("hidden"); };
    cb.onRevenuePaid = [&](const std::string&, const MediationAdInfo&) { order.push_back("paid"); };
    sdk().SetRewardedCallbacks(cb);
    sdk().LoadRewardedAd("reward-1");
    Seconds(1.1);
    sdk().ShowRewardedAd("reward-1", "unlock");
    // Covers the longer of the two cases, 3.0 s of video plus 0.25 s of delay.
    Seconds(3.5);
    EXPECT_TRUE(rewardOnOtherThread) << closeDelay;
    EXPECT_EQ(order, (std::vector<std::string>{"loaded", "paid", "reward:reward-1:unlock", "hidden"})) << closeDelay;
    // Each delay begins with a new engine, so no loaded advert or callback is carried over to the
    // next round.
    Restart();
  }
}

TEST_F(StandInMediationSdkTest, AVideoClosedBeforeItsEndEarnsNoReward) {
  Initialize();
  int rewards = 0, hidden = 0;
  MediationSdk::RewardedCallbacks cb;
  cb.onReceivedReward = [&](const std::string&, const engine::MediationReward&, const MediationAdInfo&) { ++rewards; };
  cb.onHidden = [&](const std::string&, const MediationAdInfo&) { ++hidden; };
  sdk().SetRewardedCallbacks(cb);
  sdk().LoadRewardedAd("r");
  Seconds(1.1);
  sdk().ShowRewardedAd("r", "p");
  // One second into a 3.0 s video, so it is not closable yet, but Close() still ends it.
  Seconds(1.0);
  EXPECT_FALSE(Services::Get().screen().isClosable());
  Services::Get().screen().Close();  // the back key
  // Goes well past the moment the video would have ended, so a reward that was still pending would
  // be counted.
  Seconds(4.0);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(hidden, 1);
  EXPECT_TRUE(Events(Services::kAdsFile, "reward").empty());
}

// With manualClose the end of the advert makes it closable but does not close it: after 10 s, far
// beyond the automatic 2.25 s, it is still up.
TEST_F(StandInMediationSdkTest, InAWindowAnAdvertWaitsForThePlayerToCloseIt) {
  Initialize();
  RecordInterstitials();
  Services::Get().screen().manualClose = true;
  sdk().LoadInterstitial("u");
  Seconds(1.1);
  sdk().ShowInterstitial("u", "p");
  Seconds(10);
  EXPECT_TRUE(Services::Get().screen().isShowing());
  EXPECT_TRUE(Services::Get().screen().isClosable());
  Services::Get().screen().Close();
  Frames(1);
  EXPECT_EQ(calls.back(), "hidden:u");
}

// Both units are loaded, so the second show is refused only because the first advert holds the
// screen, and it gets a different code from a unit that is not ready.
TEST_F(StandInMediationSdkTest, OneAdvertAtATime) {
  Initialize();
  RecordInterstitials();
  sdk().LoadInterstitial("a");
  sdk().LoadInterstitial("b");
  Seconds(1.1);
  sdk().ShowInterstitial("a", "p");
  sdk().ShowInterstitial("b", "p");
  Frames(1);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "displayFailed:b:-23"), calls.end());
  EXPECT_EQ(Services::Get().screen().current()->unit, "a");
}

TEST_F(StandInMediationSdkTest, TheBannerShowsAtTheBottomOnceLoadedAndPaysEachRefresh) {
  ServicesConfig c = Services::Get().config();
  // The refresh is short enough to step through: the first payment comes when the banner loads at
  // 0.5 s, the next at about 10.5 s.
  c.mediation.bannerRefresh = 10;
  Configure(c);
  Initialize();
  int paidBanners = 0;
  sdk().SetBannerCallbacks({[&](const std::string&, const MediationAdInfo& info) {
    EXPECT_EQ(info.adFormat, "BANNER");
    ++paidBanners;
  }});
  sdk().CreateBanner("banner-1", engine::MediationBannerPosition::BottomCenter);
  sdk().SetBannerExtraParameter("banner-1", "adaptive_banner", "false");
  sdk().SetBannerBackgroundColor("banner-1", engine::Color::Black());
  sdk().ShowBanner("banner-1");
  // ShowBanner alone puts nothing on the screen; the banner appears when its load of 0.5 s is
  // done.
  EXPECT_FALSE(Services::Get().screen().banner());
  Seconds(0.6);
  ASSERT_TRUE(Services::Get().screen().banner());
  EXPECT_EQ(Services::Get().screen().banner()->unit, "banner-1");
  EXPECT_EQ(paidBanners, 1);
  Seconds(10);
  EXPECT_EQ(paidBanners, 2);
  sdk().DestroyBanner("banner-1");
  EXPECT_FALSE(Services::Get().screen().banner());
  // Reaches past 20.5 s, when a third payment would be due, so the unchanged count shows that
  // destroying the banner also ends its refresh.
  Seconds(10);
  EXPECT_EQ(paidBanners, 2);
  const auto create = Events(Services::kAdsFile, "create_banner");
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(create[0]["position"], "BottomCenter");
  // The colour is written as red, green, blue and alpha, so opaque black ends in ff.
  EXPECT_EQ(Events(Services::kAdsFile, "banner_background")[0]["color"], "#000000ff");
  EXPECT_EQ(Events(Services::kAdsFile, "banner_extra_parameter")[0]["key"], "adaptive_banner");
}

TEST_F(StandInMediationSdkTest, OutcomesFollowTheSeed) {
  // Runs 24 loads that each fail half the time and returns their outcomes as a string of L and F,
  // one letter per load in order.
  auto pattern = [this](uint64_t seed) {
    ServicesConfig c = Services::Get().config();
    c.seed = seed;
    c.mediation.interstitial.loadFailRate = 0.5;
    c.mediation.interstitial.loadLatency = 0.05;
    c.mediation.initLatency = 0.5;
    Configure(c);
    Initialize();
    std::string outcomes;
    MediationSdk::InterstitialCallbacks cb;
    cb.onLoaded = [&](const std::string&, const MediationAdInfo&) { outcomes += 'L'; };
    cb.onLoadFailed = [&](const std::string&, const MediationErrorInfo&) { outcomes += 'F'; };
    sdk().SetInterstitialCallbacks(cb);
    for (int i = 0; i < 24; ++i) {
      // Each load has its own unit name, since a repeated load of a unit that is already loaded
      // would be ignored and give no letter.
      sdk().LoadInterstitial("seeded-" + std::to_string(i));
      // Five frames are about 0.083 s, more than the 0.05 s latency, so each load ends before the
      // next begins.
      Frames(5);
    }
    return outcomes;
  };
  const std::string first = pattern(7);
  // The engine starts anew between runs, so the second run with seed 7 begins its random sequence
  // from the start.
  Restart();
  EXPECT_EQ(pattern(7), first);
  Restart();
  EXPECT_NE(pattern(8), first);
  // Both letters have to occur; a string of one letter only would make the comparisons above say
  // little about the seed.
  EXPECT_NE(first.find('L'), std::string::npos);
  EXPECT_NE(first.find('F'), std::string::npos);
}

TEST_F(StandInMediationSdkTest, TheSdkKeyIsNeverWritten) {
  const std::string key = "SECRET-KEY-0123456789";
  // Set before Initialize, so the events of the start-up are searched for the key as well.
  sdk().SetSdkKey(key);
  Initialize();
  const auto lines = services_test::ReadEvents(Services::kAdsFile);
  // Without any lines the search below would pass without having checked anything.
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) EXPECT_EQ(line.dump().find(key), std::string::npos) << line.dump();
  // What is recorded is only that a key was set, not the key.
  EXPECT_EQ(Events(Services::kAdsFile, "set_sdk_key")[0]["keySet"], true);
  // The engine's own log is searched too, since a message could carry the key just as an event
  // could.
  for (const auto& entry : log_.Entries()) EXPECT_EQ(entry.text.find(key), std::string::npos);
}

}  // namespace
