// The second advertising SDK in test mode: app-open adverts and the plain interstitial load,
// show on the screen, report their events in order, and fail as the real ones do.
#include <gtest/gtest.h>

#include "platform/services/MobileAdsSdk.h"
#include "platform/services/Network.h"
#include "platform/services/Services.h"
#include "platform/services/ServicesTestSupport.h"
#include "support/EngineFixture.h"

using engine::MobileAdError;
using engine::MobileAppOpenAd;
using engine::Services;
using engine::ServicesConfig;
using services_test::Events;

namespace {

// The tests reach the SDK through Services as a game would. Advert callbacks append short texts to
// calls, so comparing one vector checks which events came, how often and in what order.
class StandInMobileAdsSdkTest : public testing_support::EngineTest {
 protected:
  // The waits in the tests are sized to these numbers: 0.6 s outlasts the 0.5, and 2.4 s outlasts
  // 2.0 plus the close delay of 0.25. Raising a value here means lengthening those waits.
  void SetUp() override {
    ServicesConfig c;
    c.mobileAds.appOpen = {0.5, 0.0, 0.0, 2.0, 0.004, "AdNet"};
    c.mobileAds.interstitial = {0.5, 0.0, 0.0, 2.0, 0.0015, "AdNet"};
    c.closeDelay = 0.25;
    Services::Get().Configure(c);
  }
  engine::MobileAdsSdk& sdk() { return Services::Get().mobileAds(); }

  // Turns the callback load into a plain call by running the clock for 0.6 s and then handing back
  // what came. The lambda holds references to locals, so the answer has to arrive within that
  // wait. A null return means a failed load, with the reason in error when the caller passes one.
  std::shared_ptr<MobileAppOpenAd> LoadAppOpen(std::optional<MobileAdError>* error = nullptr) {
    std::shared_ptr<MobileAppOpenAd> loaded;
    bool answered = false;
    sdk().LoadAppOpenAd("aoa-unit", engine::MobileAdOrientation::Portrait, sdk().BuildDefaultRequest(),
                        [&](std::shared_ptr<MobileAppOpenAd> ad, std::optional<MobileAdError> e) {
                          loaded = std::move(ad);
                          // An empty optional is copied too, so a successful load overwrites an
                          // error left from an earlier call.
                          if (error) *error = e;
                          answered = true;
                        });
    Seconds(0.6);
    // A null advert alone could also mean that no callback came, so answered is checked
    // separately. EXPECT is needed because ASSERT only compiles in functions returning void.
    EXPECT_TRUE(answered);
    return loaded;
  }
  // Must run before Show, or the first events go unrecorded. The callbacks hold this, so the
  // advert must not report after the fixture is gone.
  void Record(MobileAppOpenAd& ad) {
    ad.OnAdFullScreenContentOpened = [this] { calls.push_back("presented"); };
    ad.OnAdImpressionRecorded = [this] { calls.push_back("impression"); };
    ad.OnAdFullScreenContentClosed = [this] { calls.push_back("dismissed"); };
    ad.OnAdFullScreenContentFailed = [this](const MobileAdError& e) { calls.push_back("failed:" + e.GetMessage()); };
    // The value is in whole millionths of the currency: the configured 0.004 becomes 4000, which
    // compares exactly as text.
    ad.OnAdPaid = [this](const engine::MobileAdValue& v) {
      calls.push_back("paid:" + v.currencyCode + ":" + std::to_string(v.valueMicros));
    };
  }
  std::vector<std::string> calls;
};

TEST_F(StandInMobileAdsSdkTest, InitialisationCompletesAfterItsLatency) {
  bool done = false;
  sdk().Initialize([&] { done = true; });
  // One frame is far shorter than the latency, so this catches an initialisation that answers at
  // once.
  Frames(1);
  EXPECT_FALSE(done);
  Seconds(0.6);
  EXPECT_TRUE(done);
}

TEST_F(StandInMobileAdsSdkTest, AnAppOpenAdvertPresentsRecordsPaysAndIsDismissedOnce) {
  auto ad = LoadAppOpen();
  ASSERT_TRUE(ad);
  Record(*ad);
  ad->Show();
  EXPECT_TRUE(Services::Get().screen().isShowing());
  EXPECT_EQ(Services::Get().screen().current()->format, "APPOPEN");
  // The screen is already up when Show returns; the callbacks get one frame to arrive.
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"presented", "impression", "paid:USD:4000"}));
  Seconds(2.4);
  EXPECT_EQ(calls.back(), "dismissed");

  ad->Show();  // an app-open advert is good for one showing
  Frames(1);
  EXPECT_EQ(calls.back(), "failed:The ad has already been shown");
  EXPECT_FALSE(Services::Get().screen().isShowing());
  EXPECT_EQ(Events(Services::kAdsFile, "present_failed").size(), 1u);
  EXPECT_EQ(Events(Services::kAdsFile, "paid", "APPOPEN")[0]["revenue"], 0.004);
}

TEST_F(StandInMobileAdsSdkTest, LoadErrorsComeWithAReason) {
  // Starting from the current configuration keeps the values of SetUp and changes only the fail
  // rate.
  ServicesConfig c = Services::Get().config();
  c.mobileAds.appOpen.loadFailRate = 1;
  Services::Get().Configure(c);
  std::optional<MobileAdError> error;
  EXPECT_FALSE(LoadAppOpen(&error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetMessage(), "No fill");

  // With the rate back at 0, only the lost network can explain the second failure.
  c.mobileAds.appOpen.loadFailRate = 0;
  Services::Get().Configure(c);
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  // Without the reset, a callback that never came would leave "No fill" here and the check for an
  // error would still pass.
  error.reset();
  EXPECT_FALSE(LoadAppOpen(&error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetMessage(), "Network error");
}

TEST_F(StandInMobileAdsSdkTest, TheInterstitialLoadsShowsClosesAndIsSilentOnceDestroyed) {
  auto inter = sdk().CreateInterstitial("backfill");
  inter->OnAdLoaded = [this] { calls.push_back("loaded"); };
  inter->OnAdFailedToLoad = [this](const MobileAdError& e) { calls.push_back("loadFailed:" + e.message); };
  inter->OnAdOpening = [this] { calls.push_back("opening"); };
  inter->OnAdClosed = [this] { calls.push_back("closed"); };
  inter->OnAdFailedToShow = [this](const MobileAdError& e) { calls.push_back("showFailed:" + e.message); };

  // Showing before any load is reported through OnAdFailedToShow and nothing else.
  inter->Show();
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"showFailed:The ad is not ready to be shown"}));
  calls.clear();

  inter->LoadAd({});
  EXPECT_FALSE(inter->IsLoaded());
  Seconds(0.6);
  EXPECT_TRUE(inter->IsLoaded());
  // With game time stopped the advert must still open and close, so its timing may not depend on
  // the time scale.
  clock().SetTimeScale(0);
  inter->Show();
  // Showing uses up the loaded advert at once, not when it closes.
  EXPECT_FALSE(inter->IsLoaded());
  Seconds(2.4);
  EXPECT_EQ(calls, (std::vector<std::string>{"loaded", "opening", "closed"}));

  calls.clear();
  inter->LoadAd({});
  // Destroyed while the load is still under way; the following second passes the 0.5 s latency, so
  // a late answer would show up in calls.
  inter->Destroy();
  Seconds(1);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(inter->IsLoaded());
}

TEST_F(StandInMobileAdsSdkTest, AdvertsOutlivingTheirSdkDoNothing) {
  auto inter = sdk().CreateInterstitial("backfill");
  inter->LoadAd({});
  // The first load is still pending when the services restart, and the test keeps its advert. The
  // calls after it must neither load nor show anything through the new services.
  Restart();
  inter->LoadAd({});
  inter->Show();
  EXPECT_FALSE(inter->IsLoaded());
  Seconds(1);
  EXPECT_FALSE(Services::Get().screen().isShowing());
}

}  // namespace
