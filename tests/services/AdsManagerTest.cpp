// The advert facade: the interstitial timing rule against the clock, the outcomes of the two
// show requests in their order, the status it keeps, and the start of the selected network.
#include <gtest/gtest.h>

#include "platform/services/Network.h"
#include "platform/services/StandInMediationSdk.h"
#include "services/AdsManager.h"
#include "services/IronHelper.h"
#include "services/ServicesGameFixture.h"

using namespace lumora;
using engine::LocalDateTime;
using engine::LogLevel;
using engine::Services;

namespace {

// Drives the static advert facade through time the tests control, then reads the results from the
// callbacks, the shared State() objects, the log and the event records of the services. StartGame
// creates the managers in a fixed order and runs a frame; UntilLoaded goes on until the MAX
// adapter holds both advert kinds. Many tests put LastTimeShowAd back to 1999, which makes the
// interval elapsed without letting time pass. Outcomes sent to the Record() callback gather in
// events in order of arrival, so a test that makes several requests clears the list or expects
// them all.
class AdsManagerTest : public services_test::ServicesGameTest {
 protected:
  // Data, attribution, analytics and the facade with the MAX adapter, started.
  void StartGame(AdMobile network = AdMobile::MAX, bool initAtStart = true) {
    MakeFirebase();
    MakeAppsflyer();
    MakeData();
    // Only MAX and IRONSOURCE get an adapter. With ADMOD the facade starts without one, and the
    // test for that network relies on it.
    if (network == AdMobile::MAX) MakeMax();
    if (network == AdMobile::IRONSOURCE) engine::GameObject::Create("IronHelper")->AddComponent<IronHelper>();
    MakeAds(network, initAtStart);
    // Components created above start their work during this frame. IronSource already counts as
    // initialised after it, while MAX needs more than two further seconds.
    Frames(1);
  }
  // Until the MAX SDK is up and both advert kinds are loaded (about 8.5 s).
  void UntilLoaded() {
    // The fatal assertion needs a function returning void, so there is no result to test. On a
    // timeout it leaves this helper only; the failure is recorded and the calling test runs on.
    ASSERT_TRUE(
        Until([] { return AdsBase<MaxHelper>::State().InterIsReady && AdsBase<MaxHelper>::State().RewardIsReady; }));
  }
  std::vector<AdEvent> events;
  AdCallback Record() {
    // The callback holds the fixture by pointer, so several requests write to the same list, and
    // it may run only while the test is alive.
    return [this](AdEvent e) { events.push_back(e); };
  }
};

TEST_F(AdsManagerTest, TheTimingRuleIsStrictlyLaterThanTheIntervalAfterTheLastAdvert) {
  StartGame();
  const LocalDateTime last = AdsManager::State().LastTimeShowAd;
  EXPECT_NEAR(last.seconds, clock().localNow().seconds, 0.1) << "starts when the manager is created";
  // The configured interval is 30 seconds here. Exactly 30 seconds after the last advert is still
  // refused; one millisecond more, at 30.001, is accepted.
  clock().SetLocalNow(last.AddSeconds(30));
  EXPECT_FALSE(AdsManager::IsTimeToShowAds());
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "Not time to show Ads!"));
  clock().SetLocalNow(last.AddSeconds(30.001));
  EXPECT_TRUE(AdsManager::IsTimeToShowAds());
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "Time to show Ads!"));

  // The clock still stands 30.001 seconds after the last advert, so raising the interval to 60
  // makes the same instant too early again. The rule reads the configuration on each query and
  // keeps no copy.
  DataManager::TryGetInstance()->GameConfig().timePlayToShowAds = 60;
  EXPECT_FALSE(AdsManager::IsTimeToShowAds()) << "the interval comes from the game configuration";
}

TEST_F(AdsManagerTest, NoTimeToShowBeforeTheDataIsLoadedOrWithoutAConfiguration) {
  MakeAds();
  // With the last advert in 1999 the interval cannot be what refuses, so each false below comes
  // from the data or its configuration.
  AdsManager::State().LastTimeShowAd = LocalDateTime::FromParts(1999, 1, 1);
  EXPECT_FALSE(AdsManager::IsTimeToShowAds()) << "no data manager";
  auto* data = engine::GameObject::Create("DataManager")->AddComponent<DataManager>();
  EXPECT_FALSE(AdsManager::IsTimeToShowAds()) << "data not loaded yet";
  Frames(1);
  EXPECT_TRUE(AdsManager::IsTimeToShowAds());
  // The data manager stays present and loaded; only its configuration goes. The rule has to answer
  // false here and not reach through an empty pointer.
  data->gameConfig.reset();
  EXPECT_FALSE(AdsManager::IsTimeToShowAds());
}

TEST_F(AdsManagerTest, RightAfterLaunchAnInterstitialIsNotTimeToShowAndNothingIsSent) {
  StartGame();
  AdsManager::ShowInterstitial(Record(), "ingame", "1");
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::NotTimeToShow});
  EXPECT_TRUE(AdsManager::State().isAdShowing) << "set on entry; the caller's handler clears it";
  // The timing check runs before the attribution event. A refused request therefore leaves no
  // trace there, while one that is in time is counted even when no advert is loaded.
  EXPECT_TRUE(Attribution().empty());
}

TEST_F(AdsManagerTest, CloseAndSuccessOfAnyAdvertRestartTheInterval) {
  StartGame();
  std::vector<std::string> announced;
  AdsManager::OnStateChanged.Add([&](AdType t, AdEvent e, std::string p, std::string i) {
    announced.push_back(std::string(ToString(t)) + " " + ToString(e) + " " + p + " " + i);
  });
  struct Case {
    AdType type;
    AdEvent event;
    bool restarts;
  };
  for (const Case c :
       {Case{AdType::Interstitial, AdEvent::Load, false}, Case{AdType::Interstitial, AdEvent::Show, false},
        Case{AdType::Interstitial, AdEvent::Close, true}, Case{AdType::VideoReward, AdEvent::Success, true},
        Case{AdType::Banner, AdEvent::Close, true}, Case{AdType::VideoReward, AdEvent::Fail, false}}) {
    // Put back before each case, so that a restart caused by one case cannot be taken for a
    // restart by the next.
    AdsManager::State().LastTimeShowAd = LocalDateTime::FromParts(1999, 1, 1);
    AdsManager::SetStatus(c.type, c.event, "place", "7");
    // Exact equality works because no frame runs between SetStatus and this line, so both sides
    // hold the same clock reading. The restart depends on the event alone: even a Banner's Close
    // moves the time, while a VideoReward's Fail leaves it in 1999.
    EXPECT_EQ(AdsManager::State().LastTimeShowAd.seconds == clock().localNow().seconds, c.restarts)
        << ToString(c.event);
    EXPECT_EQ(AdsManager::State().currentType, c.type);
    EXPECT_EQ(AdsManager::State().currentEvent, c.event);
    EXPECT_EQ(AdsManager::State().currentPlacement, "place");
    EXPECT_EQ(AdsManager::State().currentItem, "7");
  }
  ASSERT_EQ(announced.size(), 6u);
  // Index 3 is the fourth case. Listeners hear the cases that restart nothing as well, which is
  // why the size above is six.
  EXPECT_EQ(announced[3], "VideoReward Success place 7");
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "VideoReward Success place 7"));
}

TEST_F(AdsManagerTest, WhenItIsTimeButNothingIsLoadedTheCallerHearsNotAvailableBeforeTheStatus) {
  StartGame();
  AdsManager::State().LastTimeShowAd = LocalDateTime::FromParts(1999, 1, 1);
  // The callback samples the facade's status at the moment it runs. Comparing that sample with the
  // status after the call shows that NotAvailable is stored only once the caller has been told, so
  // a handler must use its argument and not State().
  AdEvent statusAtCallback = AdEvent::Load;
  AdsManager::ShowInterstitial(
      [&](AdEvent e) {
        events.push_back(e);
        statusAtCallback = AdsManager::State().currentEvent;
      },
      "ingame", "2");
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::NotAvailable});
  EXPECT_NE(statusAtCallback, AdEvent::NotAvailable);
  EXPECT_EQ(AdsManager::State().currentEvent, AdEvent::NotAvailable);
  // The request is counted as soon as the timing rule lets it through; the second event, for an
  // interstitial that really opened, is absent.
  EXPECT_EQ(Attribution(), std::vector<std::string>{"af_inters_logicgame:af_inters_logicgame=1"});
}

TEST_F(AdsManagerTest, WithMaxAReadinessQueryRequestsALoadOnceTheNetworkIsUp) {
  StartGame();
  // A cast to a reference throws when the mediation object is of another type, so the test ends
  // here and does not go on with a wrong SDK.
  auto& sdk = dynamic_cast<engine::StandInMediationSdk&>(Services::Get().mediation());
  EXPECT_FALSE(AdsManager::InterstitialIsReady());
  EXPECT_FALSE(sdk.isLoading("inter-unit")) << "not before the network is initialised";
  ASSERT_TRUE(Until([] { return AdsManager::State().isInit; }));
  // False here does not mean that nothing happened: the same call sets the unit loading, so asking
  // again later is enough to get an advert. Each kind asks for its own unit, which is why the
  // rewarded query is checked separately.
  EXPECT_FALSE(AdsManager::InterstitialIsReady());
  EXPECT_TRUE(sdk.isLoading("inter-unit")) << "in the same call";
  EXPECT_FALSE(AdsManager::VideoRewaredIsReady());
  EXPECT_TRUE(sdk.isLoading("reward-unit"));
}

TEST_F(AdsManagerTest, TheNetworkStartsTwoSecondsAfterTheFirstFrameAndOnlyOnce) {
  StartGame();
  AdsManager::Init();  // a second request while the first waits (the connection came back)
  // Counts the starts that reached the SDK, taken from its event record and not from the facade's
  // own flags.
  const auto inits = [] { return services_test::Events(Services::kAdsFile, "initialize").size(); };
  // 1.9 seconds lies just short of the two-second wait and 2.1 just past it. At 2.1 the SDK has
  // been called but has not answered, so isInit is still false.
  Seconds(1.9);
  EXPECT_EQ(inits(), 0u);
  Seconds(0.2);
  EXPECT_EQ(inits(), 1u);
  EXPECT_FALSE(AdsManager::State().isInit);
  Seconds(0.5);
  EXPECT_TRUE(AdsManager::State().isInit) << "once the SDK reports it started";
  // Ten more seconds would let a queued second start come through. As there is no
  // initialize_ignored record either, the duplicate request stops in the facade and is not left
  // for the SDK to refuse.
  Seconds(10);
  EXPECT_EQ(inits(), 1u);
  EXPECT_TRUE(services_test::Events(Services::kAdsFile, "initialize_ignored").empty());
}

TEST_F(AdsManagerTest, AShownInterstitialReportsSuccessFreezesTheGameAndRestartsTheInterval) {
  StartGame();
  UntilLoaded();
  AdsManager::State().LastTimeShowAd = LocalDateTime::FromParts(1999, 1, 1);
  AdsManager::ShowInterstitial(Record(), "ingame", "4");
  // Raised by the request itself, before the outcome is known. The app-open manager reads and
  // clears it on the next resume, so that coming back from this advert does not bring up another.
  EXPECT_TRUE(AdsManager::State().isShowCheckAOA);
  ASSERT_TRUE(Until([this] { return !events.empty(); }, 2));
  // Success arrives while the advert is still on screen, so for an interstitial it means opened
  // and not closed. A caller that goes on with the game at this point does so with the time scale
  // at 0.
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::Success});
  EXPECT_EQ(clock().timeScale(), 0.0f);
  EXPECT_TRUE(Services::Get().screen().isShowing());
  ASSERT_TRUE(Until([] { return !Services::Get().screen().isShowing(); }, 5));
  // These frames let the close reach the facade, which sets the time scale back to 1 and restarts
  // the interval.
  Frames(2);
  EXPECT_EQ(clock().timeScale(), 1.0f);
  EXPECT_NEAR(AdsManager::State().LastTimeShowAd.seconds, clock().localNow().seconds, 0.1) << "restarted by the close";
  EXPECT_EQ(events.size(), 1u) << "one report per request";
  EXPECT_EQ(Attribution(), (std::vector<std::string>{"af_inters_logicgame:af_inters_logicgame=1",
                                                     "af_inters_successfullyloaded:af_inters_successfullyloaded=1"}));
}

TEST_F(AdsManagerTest, ARewardedVideoReportsSuccessOnlyWhenTheRewardIsEarned) {
  StartGame();
  UntilLoaded();
  // Kept to show that the caller's handler runs on the thread that drives the frames, where
  // touching game objects is allowed.
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::string> order;
  AdsManager::OnStateChanged.Add([&](AdType t, AdEvent e, std::string, std::string) {
    // Both advert kinds announce their status through the same event, so interstitial changes are
    // filtered out to keep the order below exact.
    if (t == AdType::VideoReward) order.push_back(std::string("status ") + ToString(e));
  });
  bool onMainThread = false;
  AdsManager::ShowVideoReward(
      [&](AdEvent e) {
        order.push_back(std::string("callback ") + ToString(e));
        onMainThread = std::this_thread::get_id() == mainThread;
      },
      "unlock", "5");
  ASSERT_TRUE(Until([] { return !Services::Get().screen().isShowing(); }, 6));
  Frames(3);
  // Statuses and the callback share one list, which fixes their relative order: Success is stored
  // before the caller hears it, and the Load status comes after the caller has been served.
  EXPECT_EQ(order, (std::vector<std::string>{"status Show", "status Success", "callback Success", "status Load"}));
  EXPECT_TRUE(onMainThread);
  EXPECT_NEAR(AdsManager::State().LastTimeShowAd.seconds, clock().localNow().seconds, 1.0)
      << "the reward restarts the interval";
  EXPECT_EQ(clock().timeScale(), 1.0f);
}

TEST_F(AdsManagerTest, WithoutAConnectionARewardedRequestIsNotInternetEvenWithAVideoCached) {
  StartGame();
  UntilLoaded();
  // Cut only after both adverts are loaded, so the refusal can come from the connection check
  // alone, which precedes the look at the cached video.
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  AdEvent statusAtCallback = AdEvent::Load;
  AdsManager::ShowVideoReward([&](AdEvent e) {
    events.push_back(e);
    statusAtCallback = AdsManager::State().currentEvent;
  });
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::NotInternet});
  // The order is the reverse of the interstitial's NotAvailable, where the caller hears first; a
  // handler that reads State() gets a different answer on the two paths.
  EXPECT_EQ(statusAtCallback, AdEvent::NotInternet) << "the status comes first";
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "Connection Error - Failed to connect to server."));
  EXPECT_FALSE(Services::Get().screen().isShowing());
}

TEST_F(AdsManagerTest, TheDeveloperCheckPassesTheTimingRule) {
  StartGame();
  UntilLoaded();
  // An ordinary request would be refused at this moment, with zero seconds elapsed, so the advert
  // that appears proves the bypass.
  AdsManager::State().LastTimeShowAd = clock().localNow();
  AdsManager::TestInterstitial();
  ASSERT_TRUE(Until([] { return Services::Get().screen().isShowing(); }, 2));
  Frames(1);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "Test Interstitial: Success"));
  EXPECT_EQ(Services::Get().screen().current()->placement, "TestInterstitialName");
}

TEST_F(AdsManagerTest, WithoutAManagerRequestsAreNotAvailable) {
  AdsManager::ShowInterstitial(Record(), "a", "b");
  AdsManager::ShowVideoReward(Record(), "a", "b");
  AdsManager::Init();
  EXPECT_EQ(events, (std::vector<AdEvent>{AdEvent::NotAvailable, AdEvent::NotAvailable}));
  // One error for each of the three calls above. Both show requests still answer, so a waiting
  // caller is not left hanging.
  EXPECT_EQ(log_.Count(LogLevel::Error, "[AdsManager] NULL"), 3u);
  AdsManager::SetStatus(AdType::Interstitial, AdEvent::Close);
  EXPECT_EQ(AdsManager::State().currentEvent, AdEvent::Load) << "no manager, no status";
}

TEST_F(AdsManagerTest, AdmodIsNotImplemented) {
  StartGame(AdMobile::ADMOD);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "Init is not implemented for ADMOD"));
  AdsManager::ShowVideoReward(Record(), "unlock", "1");
  // Long enough for a delayed answer to show itself; IronSource, for comparison, answers a
  // rewarded request after three seconds.
  Seconds(5);
  EXPECT_TRUE(events.empty()) << "a rewarded request never reports";
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "ShowVideoReward is not implemented for ADMOD"));
  EXPECT_FALSE(AdsManager::InterstitialIsReady());
}

TEST_F(AdsManagerTest, DeferredStartWaitsForTheDataAndReportsNoInternet) {
  // Set before anything is created, because the connection is looked at when the data becomes
  // ready. Offline, that moment records one no_internet event and the network is not started.
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  MakeFirebase();
  MakeAds(AdMobile::MAX, /*initAtStart=*/false);
  MakeMax();
  MakeData();
  EXPECT_EQ(Analytics("no_internet").size(), 1u);
  Seconds(5);
  EXPECT_FALSE(AdsManager::State().isInit);

  Restart();
  MakeAds(AdMobile::MAX, false);
  MakeMax();
  // Three seconds would be enough for a start at the first frame, which completes within 2.6
  // seconds. Only MakeData sets it going, and the next three seconds cover the wait and the SDK's
  // answer.
  Seconds(3);
  EXPECT_FALSE(AdsManager::State().isInit) << "not at the first frame";
  MakeData();
  Seconds(3);
  EXPECT_TRUE(AdsManager::State().isInit);
}

TEST_F(AdsManagerTest, IronsourceAnswersNotAvailableAndFail) {
  StartGame(AdMobile::IRONSOURCE);
  EXPECT_TRUE(AdsManager::State().isInit);
  EXPECT_EQ(AdsBase<IronHelper>::State().TAG, "[IRON] ");
  AdsManager::State().LastTimeShowAd = LocalDateTime::FromParts(1999, 1, 1);
  AdsManager::ShowInterstitial(Record(), "ingame", "1");
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::NotAvailable});
  events.clear();
  AdsManager::ShowVideoReward(Record(), "unlock", "1");
  // The failure comes three seconds after the request: nothing at 2.9, Fail at 3.1.
  Seconds(2.9);
  EXPECT_TRUE(events.empty());
  Seconds(0.2);
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::Fail});

  events.clear();
  // With this flag the adapter answers both kinds with Success. It is called directly, so the
  // facade's timing rule plays no part.
  AdsManager::State().inEditor = true;
  IronHelper::ShowInterstitial(Record(), "p", "i");
  IronHelper::ShowRewarded(Record(), "p", "i");

  EXPECT_EQ(events, (std::vector<AdEvent>{AdEvent::Success, AdEvent::Success}));
}

}  // namespace
