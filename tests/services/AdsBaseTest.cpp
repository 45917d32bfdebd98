// The adapter base on its own, through a scripted adapter: one report per request, the game
// clock frozen from show to close or failure, bounded retries 3 s apart, counters reset on a
// loaded advert or a new rewarded show, and the reward's report queued to the main thread after
// its status.
#include <gtest/gtest.h>

#include <thread>

#include "services/AdsBase.h"
#include "services/ServicesGameFixture.h"

using namespace lumora;
using engine::LogLevel;

namespace {

// An adapter whose network is the test: it records the loads the base asks for.
class ScriptedAdapter : public AdsBase<ScriptedAdapter> {
 public:
  std::vector<double> interLoads;  // game times of InterLoad calls
  std::vector<double> rewardLoads;
  void RewardInit() override {}
  void RewardLoad() override { rewardLoads.push_back(engine::Engine::Get().clock().time()); }
  // Marks the advert ready and clears the retry count, but reports no event to the status or to a
  // pending callback.
  void RewardOnReady() override {
    State().RewardIsReady = true;
    State().RewardCountTry = 0;
  }
  void InterInit() override {}
  void InterLoad() override { interLoads.push_back(engine::Engine::Get().clock().time()); }
  // The reset after a loaded interstitial happens here in the adapter, and the retry test depends
  // on it: without the zero, the failure after InterOnReady would find the count used up and load
  // nothing.
  void InterOnReady() override {
    State().InterIsReady = true;
    State().InterCountTry = 0;
  }
  // The banner calls stay empty because no test here shows one.
  void InitBanner() override {}
  void LoadBanner() override {}
};

class AdsBaseTest : public services_test::ServicesGameTest {
 protected:
  void SetUp() override {
    ServicesGameTest::SetUp();
    MakeAds();  // SetStatus needs a registered facade
    // The component joins an active object, so it starts before any identifier could be set; the
    // identifier test builds a second, inactive one for that reason.
    adapter = engine::GameObject::Create("Scripted")->AddComponent<ScriptedAdapter>();
  }
  // The callback writes into this fixture's events, so it may only be called while the test is
  // running.
  AdCallback Record() {
    return [this](AdEvent e) { events.push_back(e); };
  }
  ScriptedAdapter* adapter = nullptr;
  std::vector<AdEvent> events;
};

TEST_F(AdsBaseTest, APendingCallbackIsCalledOnceWhateverComesAfter) {
  adapter->InterShow(Record(), "ingame", "3");
  EXPECT_EQ(AdsManager::State().currentEvent, AdEvent::Show);
  EXPECT_EQ(AdsManager::State().currentPlacement, "ingame");
  // The success comes first and uses up the callback. The two failures and the close that follow
  // find none, which leaves one recorded event.
  adapter->InterOnShowSuscess();
  adapter->InterOnLoadFailed(std::string("unit"));
  adapter->InterOnShowFailed(std::nullopt);
  adapter->InterOnClose();
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::Success});
  EXPECT_EQ(AdsManager::State().currentEvent, AdEvent::Close) << "later events still reach the status";
}

TEST_F(AdsBaseTest, GameTimeStandsStillFromShowToCloseOrFailure) {
  struct Case {
    const char* name;
    std::function<void(ScriptedAdapter&)> show;
    std::function<void(ScriptedAdapter&)> end;
  };
  const Case cases[] = {
      {"interstitial closed", [this](ScriptedAdapter& a) { a.InterShow(Record(), "p", "i"); },
       [](ScriptedAdapter& a) { a.InterOnClose(); }},
      {"interstitial failed to show", [this](ScriptedAdapter& a) { a.InterShow(Record(), "p", "i"); },
       [](ScriptedAdapter& a) { a.InterOnShowFailed(std::nullopt); }},
      {"interstitial load failed", [this](ScriptedAdapter& a) { a.InterShow(Record(), "p", "i"); },
       [](ScriptedAdapter& a) { a.InterOnLoadFailed(std::nullopt); }},
      {"rewarded closed", [this](ScriptedAdapter& a) { a.RewardShow(Record(), "p", "i"); },
       [](ScriptedAdapter& a) { a.RewardOnClose(); }},
      {"rewarded failed to show", [this](ScriptedAdapter& a) { a.RewardShow(Record(), "p", "i"); },
       [](ScriptedAdapter& a) { a.RewardOnShowFailed(std::nullopt); }},
  };
  // All cases share one adapter and clock, so each must bring the time scale back to 1 or the next
  // starts frozen. Ten frames are run in between because a scale of 0 matters only if time really
  // stays put while frames pass.
  for (const Case& c : cases) {
    c.show(*adapter);
    EXPECT_EQ(clock().timeScale(), 0.0f) << c.name;
    const double before = clock().time();
    Frames(10);
    EXPECT_EQ(clock().time(), before) << c.name;
    c.end(*adapter);
    EXPECT_EQ(clock().timeScale(), 1.0f) << c.name;
  }
}

// Four failures in all: the first, then one for each retry. Loads are expected about 3, 6 and 9 s
// after the first failure, and the fourth failure schedules nothing. The caller's callback is used
// up by the first, hence a single Fail.
TEST_F(AdsBaseTest, LoadFailuresRetryThreeTimesThreeSecondsApartThenFallSilent) {
  adapter->InterShow(Record(), "p", "i");
  adapter->InterOnLoadFailed(std::string("inter-unit"));
  // Game time is running again by now, since the load failure ended the freeze begun by InterShow;
  // the retry delays are measured from here.
  const double first = clock().time();
  for (int failure = 0; failure < 3; ++failure) {
    const size_t loads = adapter->interLoads.size();
    // Waits up to 4 s for a 3 s delay, so a missing retry fails the test instead of hanging it.
    ASSERT_TRUE(Until([&] { return adapter->interLoads.size() > loads; }, 4));
    EXPECT_NEAR(adapter->interLoads.back() - first, 3.0 * (failure + 1), 0.05);
    adapter->InterOnLoadFailed(std::string("inter-unit"));  // the retry fails too
  }
  // Longer than three retry delays, so a fourth attempt would have shown up.
  Seconds(10);
  EXPECT_EQ(adapter->interLoads.size(), 3u) << "three retries, then silence";
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::Fail}) << "the caller hears the first failure only";
  EXPECT_EQ(log_.Count(LogLevel::Error, "[ADS] InterOnLoadFailed inter-unit re-trying in 3 seconds"), 3u);
  // The logged count is the number of retries already used, so the third and last one reads 2/3.
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "re-trying in 3 seconds 2/3"));

  adapter->InterOnReady();  // a loaded advert starts the count again
  adapter->InterOnLoadFailed(std::nullopt);
  // The failure carried no error text, yet it still schedules a load: only the log line is left
  // out.
  Seconds(3.1);
  EXPECT_EQ(adapter->interLoads.size(), 4u);
  EXPECT_EQ(log_.Count(LogLevel::Error, "InterOnLoadFailed"), 3u) << "without error information nothing is logged";
}

// No video was requested first, so a failed load retries on its own account. The flag reads False
// because RewardOnReady never ran, and the first retry is logged as 0/3.
TEST_F(AdsBaseTest, RewardedRetriesLogTheUnitAndTheReadyFlag) {
  adapter->RewardOnLoadFailed("reward-unit", std::string("code: 204, message: No fill"));
  Seconds(3.1);
  EXPECT_EQ(adapter->rewardLoads.size(), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error,
                            "[ADS] RewardOnLoadFailed reward-unit rewardIsReady: False code: 204, "
                            "message: No fill re-trying in 3 seconds count 0/3"));
}

TEST_F(AdsBaseTest, ShowingARewardedVideoResetsTheInterstitialRetries) {
  // Three failures in a row with no time between them already bring the count to its limit: it
  // goes up with each failure, not when the delayed load runs.
  for (int i = 0; i < 3; ++i) adapter->InterOnLoadFailed(std::nullopt);
  EXPECT_EQ(AdsBase<ScriptedAdapter>::State().InterCountTry, 3);
  adapter->RewardShow(Record(), "p", "i");
  EXPECT_EQ(AdsBase<ScriptedAdapter>::State().InterCountTry, 0);
  EXPECT_EQ(adapter->rewardEvent, AdEvent::Show);
}

// Closing without a reward is neither success nor failure for the caller. The callback stays
// stored while the adapter reloads, so the result of that reload can still reach it.
TEST_F(AdsBaseTest, AVideoClosedBeforeItsRewardKeepsItsCallbackPending) {
  adapter->RewardShow(Record(), "unlock", "1");
  adapter->RewardOnClose();
  EXPECT_TRUE(events.empty()) << "nothing at close";
  EXPECT_EQ(adapter->rewardEvent, AdEvent::Load);
  EXPECT_EQ(adapter->rewardLoads.size(), 1u) << "the close reloads";
  adapter->RewardOnLoadFailed("reward-unit", std::nullopt);
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::Fail}) << "the reload's failure reaches the pending callback";

  events.clear();
  // A second show before any result replaces the stored callback; the first one fails the test if
  // it is ever called.
  adapter->RewardShow([](AdEvent) { FAIL() << "replaced"; }, "a", "b");
  adapter->RewardShow(Record(), "c", "d");
  adapter->RewardOnShowFailed(std::nullopt);
  EXPECT_EQ(events, std::vector<AdEvent>{AdEvent::Fail});
}

TEST_F(AdsBaseTest, TheRewardReportedOnAnotherThreadRunsTheCallbackOnTheMainThreadAfterTheStatus) {
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::string> order;
  // Status changes and the caller's callback write to the same list, so their relative order can
  // be compared.
  AdsManager::OnStateChanged.Add(
      [&](AdType, AdEvent e, std::string, std::string) { order.push_back(std::string("status ") + ToString(e)); });
  bool mainThreadCallback = false;
  adapter->RewardShow(
      [&](AdEvent e) {
        order.push_back(std::string("callback ") + ToString(e));
        mainThreadCallback = std::this_thread::get_id() == mainThread;
      },
      "unlock", "9");
  // RewardShow has already reported its own status; clearing leaves only what the reward causes.
  order.clear();
  // Joining before the checks makes sure the report has been fully handed over, so the empty list
  // means the work is waiting and not merely late. The log line is written at once; the status and
  // callback wait for a main-thread frame.
  std::thread([this] { adapter->RewardOnShowSuscess(std::string("[info]")); }).join();
  EXPECT_TRUE(order.empty()) << "nothing ran on the network's thread";
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "ADS RewardOnShowSuscess: [info]"));
  Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"status Success", "callback Success"}));
  EXPECT_TRUE(mainThreadCallback);
  EXPECT_EQ(adapter->rewardEvent, AdEvent::Success);
  EXPECT_EQ(AdsManager::State().currentPlacement, "unlock");
}

TEST_F(AdsBaseTest, CreationTakesTheAndroidIdentifiers) {
  auto* object = engine::GameObject::Create("Another");
  // The identifiers are copied into the shared state when the component starts, so they must be
  // set before activation.
  object->SetActive(false);
  auto* second = object->AddComponent<ScriptedAdapter>();
  second->appIdANDROID = "app";
  second->interIdANDROID = "inter";
  second->rewardIdANDROID = "reward";
  second->bannerIdANDROID = "banner";
  // Set only to show that it is not chosen: InterUnitId must still be "inter".
  second->interIdIPHONE = "ios-inter";
  object->SetActive(true);
  EXPECT_EQ(AdsBase<ScriptedAdapter>::State().AppKeyId, "app");
  EXPECT_EQ(AdsBase<ScriptedAdapter>::State().InterUnitId, "inter");
  EXPECT_EQ(AdsBase<ScriptedAdapter>::State().RewardUnitId, "reward");
  EXPECT_EQ(AdsBase<ScriptedAdapter>::State().BannerUnitId, "banner");
  // SetUp has already made one adapter, so this also shows that the newest takes over both
  // instance pointers.
  EXPECT_EQ(AdsBase<ScriptedAdapter>::State().instance.get(), second);
  EXPECT_EQ(AdsBase<ScriptedAdapter>::State().Instance.get(), second);
}

}  // namespace
