// The screen flow: the launch splash's timings on a first and a later launch, the app-open
// advert over it, the level-start splash, the home screen's Play, the network check every few
// level starts and the no-internet popup, and the rate popup. A small scene built here holds
// the pieces the main scene has; time and taps go through the engine's clock and input.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "data/StagesAsset.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Network.h"
#include "platform/services/Services.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIImage.h"
#include "screens/GameUIManager.h"
#include "screens/UIHome.h"
#include "screens/UIPopupInternet.h"
#include "screens/UIPopupRate.h"
#include "screens/UISplash.h"
#include "services/GoogleMobileAdsManager.h"
#include "services/InAppReviewClient.h"
#include "support/EngineFixture.h"
#include "ui/UIAnimation.h"
#include "ui/UIManager.h"

using namespace lumora;
using engine::GameObject;
using engine::RectTransform;

namespace {

using testing_support::kFrame;

// Builds a small UI tree with its managers, wakes them, and measures on the engine clock when
// screens come and go. Launch fills scene_, and SinceData steps frames from the moment the data
// loaded, so most expected times count from there. Tests act through Tap, posted events or direct
// calls, then read component state, preferences and the services' event files. Those that launch
// more than once end each pass with Restart, and the splash timings rely on preferences surviving
// it.
class GameUIManagerTest : public testing_support::EngineTest {
 protected:
  struct Scene {
    GameUIManager* flow = nullptr;
    DataManager* data = nullptr;
    UISplash* splash = nullptr;
    engine::Slider* bar = nullptr;
    UIHome* home = nullptr;
    UIPopupInternet* internet = nullptr;
    UIPopupRate* rate = nullptr;
    // Negative until the load callback writes the clock time, which lets Launch prove that the
    // data arrived within the first frame.
    double dataLoadedAt = -1;
  };

  // `appOpenFill`: whether app-open adverts load. `showAOA`: the game setting.
  Scene Launch(bool appOpenFill, bool showAOA = false, std::function<void(Scene&)> beforeStart = {}) {
    // A rate of 1 fails every load and 0 fails none. The rates are configured before the advert
    // manager exists, so its first load already meets them.
    engine::ServicesConfig services = engine::Services::Get().config();
    services.mobileAds.appOpen.loadFailRate = appOpenFill ? 0 : 1;
    services.mobileAds.interstitial.loadFailRate = 0;
    engine::Services::Get().Configure(services);

    Scene s;
    // Built inactive and woken at once, as a scene file is: every reference is set first.
    RectTransform* ui = RectTransform::Create("UI");
    ui->gameObject()->SetActive(false);
    ui->gameObject()->AddComponent<engine::Canvas>();
    ui->gameObject()->AddComponent<engine::CanvasScaler>();
    ui->gameObject()->AddComponent<UIManager>();

    s.home = Panel<UIHome>("Home", ui, UIAnimation::NavigationType::Screen);
    s.home->btnPlay = Button("Play", s.home);
    s.internet = Panel<UIPopupInternet>("PopupInternet", ui, UIAnimation::NavigationType::Popup);
    s.internet->btnRetry = Button("Retry", s.internet);
    s.rate = Panel<UIPopupRate>("PopupRate", ui, UIAnimation::NavigationType::Popup);
    s.rate->inAppReviewClient = s.rate->gameObject()->AddComponent<InAppReviewClient>();
    for (int i = 0; i < 5; ++i) {
      auto* star = RectTransform::Create("Star" + std::to_string(i), s.rate->gameObject()->GetComponent<RectTransform>())
                       ->gameObject()
                       ->AddComponent<engine::UIImage>();
      s.rate->stars.emplace_back(star);
    }
    // The rate test tells a lit star from an unlit one by comparing these pointers, so they must
    // be two separate objects although both sprites are blank.
    s.rate->spr = {std::make_shared<engine::Sprite>(), std::make_shared<engine::Sprite>()};

    RectTransform* splash = RectTransform::Create("Splash", ui);
    splash->Stretch();
    s.splash = splash->gameObject()->AddComponent<UISplash>();
    s.bar = RectTransform::Create("Bar", splash)->gameObject()->AddComponent<engine::Slider>();
    s.splash->sld = s.bar;

    GameObject* managers = GameObject::Create("Managers");
    managers->SetActive(false);
    GameObject::Create("GoogleMobileAdsManager", &managers->transform())->AddComponent<GoogleMobileAdsManager>();
    s.data = GameObject::Create("DataManager", &managers->transform())->AddComponent<DataManager>();
    s.flow = GameObject::Create("GameUIManager", &managers->transform())->AddComponent<GameUIManager>();
    s.flow->uiHome = s.home;
    s.flow->uiSplash = s.splash;
    // The flow holds the popup's UIAnimation rather than its UIPopupInternet; Panel put both on
    // the same object.
    s.flow->uiPopupInternet = s.internet->gameObject()->GetComponent<UIAnimation>();
    s.flow->uiPopupRate = s.rate;
    ui->gameObject()->SetActive(true);
    managers->SetActive(true);
    // Written after the managers wake but before the frame in which everything starts, so start-up
    // already sees the setting. beforeStart runs after it and can override it.
    s.data->GameConfig().isShowAOA = showAOA;
    if (beforeStart) beforeStart(s);
    // The callback writes to the member, not to the local s. s is copied before the frame runs, so
    // a time stored in s would be missing from the Scene that SinceData reads and Launch returns.
    Scene* out = &scene_;
    scene_ = s;
    DataManager::OnDataLoaded.Add([this, out] { out->dataLoadedAt = clock().time(); });
    Frames(1);  // everything starts; the data loads
    EXPECT_GE(scene_.dataLoadedAt, 0);
    return scene_;
  }

  template <class T>
  T* Panel(const std::string& name, RectTransform* parent, UIAnimation::NavigationType navigation) {
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->Stretch();
    // The animation is added before the screen component, so it is already on the object when T
    // arrives. Shown and the internet popup's reference look it up there too.
    auto* anim = rect->gameObject()->AddComponent<UIAnimation>();
    anim->navigation = navigation;
    return rect->gameObject()->AddComponent<T>();
  }
  engine::Button* Button(const std::string& name, engine::Component* screen) {
    RectTransform* rect = RectTransform::Create(name, screen->gameObject()->GetComponent<RectTransform>());
    // A real size gives Tap a rectangle whose centre falls inside the button.
    rect->sizeDelta = {400, 200};
    rect->gameObject()->AddComponent<engine::UIImage>();
    return rect->gameObject()->AddComponent<engine::Button>();
  }
  // Presses the centre of the component's screen rectangle: x = 70 with width 400 gives 270. A
  // frame runs between press and release so that the input sees them as two separate steps, and
  // another lets the release take effect.
  void Tap(engine::Component* c) {
    const engine::Rect r = c->gameObject()->GetComponent<RectTransform>()->ScreenRect();
    const engine::Vector2 at{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    engine::Input::Get().InjectDown(at);
    Frames(1);
    engine::Input::Get().InjectUp(at);
    Frames(1);
  }
  // Seconds after the data loaded until `done` first holds (or `limit`).
  double SinceData(const std::function<bool()>& done, double limit = 20) {
    while (!done() && clock().time() - scene_.dataLoadedAt < limit) Frames(1);
    // Both the result and `limit` count from the data load, not from this call: a limit of 3.9
    // stops about 3.9 s after the load, and a call made later than its limit steps no frame. A
    // condition that never holds also returns, so callers that depend on it check it again.
    return clock().time() - scene_.dataLoadedAt;
  }
  // Demands exactly IsShow, so any other status counts as not shown. The component's object must
  // carry a UIAnimation, as those made by Panel do.
  static bool Shown(const engine::Component* c) {
    const UIAnimation* a = c->gameObject()->GetComponent<UIAnimation>();
    return a->status == UIAnimStatus::IsShow;
  }
  int Posts(EventID id) { return posts_[id]; }
  // Counting starts here; earlier posts are not included. The id is part of the listener's name,
  // so one test can count several events under separate names.
  void Count(EventID id) {
    EventDispatcher::Instance().RegisterListener(id, EventCallback(this, "Count" + std::to_string(static_cast<int>(id)),
                                                                   [this, id](const std::any&) { ++posts_[id]; }));
  }
  // The lines of a service's event file that contain `needle`.
  int Lines(const char* file, const std::string& needle) {
    // Events still waiting to be written would be missed, so the log is flushed before the file is
    // read.
    engine::Services::Get().events().FlushAndWait();
    std::ifstream in(data_.path() / file);
    int n = 0;
    // The comparison adds 0 or 1, so a line counts once however often it holds the needle. A file
    // that cannot be opened yields no lines and the result 0.
    for (std::string line; std::getline(in, line);) n += line.find(needle) != std::string::npos;
    return n;
  }

  // The scene of the latest Launch; SinceData takes its starting time from here.
  Scene scene_;
  std::map<EventID, int> posts_;
};

}  // namespace

TEST_F(GameUIManagerTest, LaunchSplashLastsFiveSecondsTheFirstTimeAndFourLater) {
  struct Case {
    double bar;
  };
  // The order matters: the first pass stores isFirstOpen = 0, and the second finds it after
  // Restart and gets the shorter splash.
  for (const Case c : {Case{5.0}, Case{4.0}}) {
    SCOPED_TRACE(c.bar);
    // With no app-open advert to load, nothing ends the splash early and the full bar decides.
    Scene s = Launch(/*appOpenFill=*/false);
    EXPECT_EQ(engine::Preferences::Get().GetInt("isFirstOpen", 1), 0) << "written as soon as the data is loaded";
    EXPECT_TRUE(s.splash->IsVisible());
    // A condition that is never true turns SinceData into a plain wait, here until 2.5 s for the 5
    // s bar and 2 s for the 4 s one.
    SinceData([] { return false; }, c.bar / 2);
    EXPECT_NEAR(s.bar->value(), 0.5f, 0.01f) << "the bar fills evenly";
    EXPECT_TRUE(Shown(s.home)) << "the home screen opened behind the splash 1 s after the data";
    const double hidden = SinceData([&] { return !s.splash->IsVisible(); });
    // Time is sampled once a frame, so a change can be noticed a frame late; the extra half frame
    // absorbs rounding.
    EXPECT_NEAR(hidden, c.bar, 1.5 * kFrame);
    EXPECT_FALSE(s.flow->firstSplash);
    Restart();
  }
}

TEST_F(GameUIManagerTest, HomeOpensOneSecondAfterTheData) {
  Scene s = Launch(false);
  // Leaving IsHide marks the start of the opening; waiting for IsShow as Shown does could add the
  // length of the animation.
  const double opened =
      SinceData([&] { return s.home->gameObject()->GetComponent<UIAnimation>()->status != UIAnimStatus::IsHide; });
  EXPECT_NEAR(opened, 1.0, 1.5 * kFrame);
}

TEST_F(GameUIManagerTest, AppOpenAdvertsSwitchedOffEndTheSplashAtTheAdvertTry) {
  // One is loaded (1.5 s), but the setting is off: the callback runs at once and hides the
  // splash at the try, before the bar is full. 4 s on the first launch, 3 s later.
  for (const double tryAt : {4.0, 3.0}) {
    SCOPED_TRACE(tryAt);
    Scene s = Launch(/*appOpenFill=*/true, /*showAOA=*/false);
    const double hidden = SinceData([&] { return !s.splash->IsVisible(); });
    EXPECT_NEAR(hidden, tryAt, 1.5 * kFrame);
    // An evenly filling bar stands near 4 / 5 = 0.8 on the first launch and 3 / 4 = 0.75 on the
    // later one.
    EXPECT_LT(s.bar->value(), 1.0f);
    EXPECT_EQ(Lines(engine::Services::kAdsFile, R"("event":"show")"), 0) << "nothing was shown";
    Restart();
  }
}

TEST_F(GameUIManagerTest, AnAppOpenAdvertOverTheSplashHidesItWhenItsCallbackRuns) {
  Scene s = Launch(/*appOpenFill=*/true, /*showAOA=*/true);
  // The flag goes up when the splash tries its advert, so the time at which it is first seen is
  // the time of the try.
  SinceData([&] { return s.flow->aoaIsShowing; });
  const double tried = clock().time() - s.dataLoadedAt;
  EXPECT_NEAR(tried, 4.0, 1.5 * kFrame);
  EXPECT_EQ(GoogleMobileAdsManager::Instance()->adsPosition, "open_app");
  EXPECT_TRUE(s.splash->IsVisible());
  SinceData([&] { return !s.splash->IsVisible(); });
  EXPECT_FALSE(s.flow->aoaIsShowing);
  EXPECT_GE(Lines(engine::Services::kAdsFile, R"("event":"presented")"), 1);
}

TEST_F(GameUIManagerTest, AFullBarWaitsForAnAdvertOnScreenButNotForOneThatNeverCame) {
  // An app-open advert already on screen when the splash tries its own: the manager shows
  // nothing and never calls back. The splash holds while that advert is up, then goes.
  Scene s = Launch(true, true);
  // Stops just short of the try at 4 s, so that the flag set next is in place when the try comes.
  SinceData([] { return false; }, 3.9);
  GoogleMobileAdsManager::Instance()->isShowingAd = true;
  SinceData([&] { return s.flow->aoaIsShowing; });
  // Runs on past the 5 s at which the bar is full, so from then on the advert flag alone holds the
  // splash.
  SinceData([] { return false; }, 6.0);
  EXPECT_TRUE(s.splash->IsVisible()) << "the bar is full, an advert is up";
  GoogleMobileAdsManager::Instance()->isShowingAd = false;
  Frames(2);
  EXPECT_FALSE(s.splash->IsVisible());
  // Ending the splash without the advert's callback is expected to leave a warning in the log.
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "[GameUIManager]"));
}

TEST_F(GameUIManagerTest, LevelStartSplashEndsAtHideSplashOrAfterTwoSecondsWhicheverIsFirst) {
  Scene s = Launch(false);
  EventDispatcher& bus = EventDispatcher::Instance();
  bus.PostEvent(EventID::ShowSplash, 1.0);  // during the launch splash: ignored
  SinceData([&] { return !s.splash->IsVisible(); });
  // Still 5 s from the data, which shows that the event posted above neither shortened nor
  // restarted the launch splash.
  ASSERT_NEAR(clock().time() - s.dataLoadedAt, 5.0, 1.5 * kFrame);

  struct Case {
    double hideAfter;  // < 0: no HideSplash
    double expected;
  };
  // In the last case the splash ends at 2 s and the loop with it, so the HideSplash due at 3 s is
  // never posted.
  for (const Case c : {Case{0.5, 0.5}, Case{-1, 2.0}, Case{3.0, 2.0}}) {
    SCOPED_TRACE(c.hideAfter);
    bus.PostEvent(EventID::ShowSplash, 1.0);
    EXPECT_TRUE(s.splash->IsVisible());
    const double start = clock().time();
    bool posted = false;
    while (s.splash->IsVisible() && clock().time() - start < 4) {
      // The clock is a sum of frame steps and may land a hair under the wanted time; the small
      // margin keeps that from costing another frame.
      if (!posted && c.hideAfter >= 0 && clock().time() - start >= c.hideAfter - 1e-9) {
        bus.PostEvent(EventID::HideSplash, true);
        posted = true;
      }
      // No frame is stepped once the splash is gone, or the measured time would include one frame
      // too many.
      if (s.splash->IsVisible()) Frames(1);
    }
    EXPECT_NEAR(clock().time() - start, c.expected, 1.5 * kFrame);
    Frames(150);  // the 2 s bar of a splash hidden early runs out without showing anything
    EXPECT_FALSE(s.splash->IsVisible());
  }
}

TEST_F(GameUIManagerTest, PlayPostsInitLevelAndTheHomeScreenGoes) {
  Scene s = Launch(false);
  Count(EventID::InitLevel);
  Count(EventID::HideHome);
  // Waits for both, so that the tap meets a fully opened home screen with no splash stretched over
  // it.
  SinceData([&] { return !s.splash->IsVisible() && Shown(s.home); });
  Tap(s.home->btnPlay.get());
  EXPECT_EQ(Posts(EventID::InitLevel), 1);
  EXPECT_EQ(Posts(EventID::HideHome), 1);
  // The limit counts from the data load, by now several seconds back, so it is raised above the
  // default 20.
  SinceData([&] { return !s.home->gameObject()->activeSelf(); }, 30);
  EXPECT_FALSE(s.home->gameObject()->activeSelf());
}

TEST_F(GameUIManagerTest, EveryThirdLevelStartChecksTheNetworkOnceFarEnough) {
  struct Case {
    int countdown;
    bool farEnough;
    std::vector<int> checks;  // level starts (from 1) that post InternetConnection false
  };
  // A countdown of 0 turns the check off, and a locked stage suppresses it even with a countdown
  // of 3.
  for (const Case& c : {Case{3, true, {3, 6, 9}}, Case{0, true, {}}, Case{3, false, {}}}) {
    SCOPED_TRACE(std::to_string(c.countdown) + (c.farEnough ? " far" : " not far"));
    Scene s = Launch(false, false, [&](Scene& sc) {
      sc.data->GameConfig().levelCountdown = c.countdown;
      sc.data->GameConfig().levelStartCheck = 10;
    });
    s.data->StagesAsset()->StageStatus(10)->isUnlocked = c.farEnough;
    // Being offline is what makes a check visible: it then posts InternetConnection with false,
    // the only value recorded below.
    engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
    std::vector<int> checks;
    // Kept in a variable because the same callback is needed to remove the listener. It captures
    // the local `checks` by reference, so it must be removed before this pass ends.
    auto cb = EventCallback(this, "Offline", [&](const std::any& p) {
      if (!std::any_cast<bool>(p)) checks.push_back(0);
    });
    EventDispatcher::Instance().RegisterListener(EventID::InternetConnection, cb);
    std::vector<int> seen;
    for (int start = 1; start <= 9; ++start) {
      const size_t before = checks.size();
      EventDispatcher::Instance().PostEvent(EventID::InitLevel);
      // Listeners run inside PostEvent, so a longer list here means that this very start made the
      // check. With a countdown of 3, the third post adds the first entry and 3 goes into `seen`.
      if (checks.size() > before) seen.push_back(start);
    }
    EventDispatcher::Instance().RemoveListener(EventID::InternetConnection, cb);
    EXPECT_EQ(seen, c.checks);
    Restart();
  }
}

TEST_F(GameUIManagerTest, NoInternetPopupStaysUntilRetryFindsTheNetwork) {
  Scene s = Launch(false);
  SinceData([&] { return !s.splash->IsVisible(); });
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  EventDispatcher::Instance().PostEvent(EventID::InternetConnection, false);
  SinceData([&] { return Shown(s.internet); }, 10);
  ASSERT_TRUE(Shown(s.internet));
  EXPECT_FALSE(s.flow->internetConnection);

  Tap(s.internet->btnRetry.get());  // still offline: nothing happens
  Frames(30);
  EXPECT_TRUE(Shown(s.internet));

  engine::Network::SetReachability(engine::NetworkReachability::ViaCarrier);  // mobile data counts
  Tap(s.internet->btnRetry.get());
  SinceData([&] { return !s.internet->gameObject()->activeSelf(); }, 12);
  EXPECT_FALSE(s.internet->gameObject()->activeSelf());
  EXPECT_TRUE(s.flow->internetConnection);
}

TEST_F(GameUIManagerTest, ComingBackToTheGameOfflineLogsNoInternetAndOnlineClosesThePopup) {
  Scene s = Launch(false);
  SinceData([&] { return !s.splash->IsVisible(); });
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  EventDispatcher::Instance().PostEvent(EventID::InternetConnection, false);
  // Regaining focus is enough to read the network state again; no button is tapped in this test.
  engine().ApplicationFocus(true);
  EXPECT_FALSE(s.flow->internetConnection);
  engine::Network::SetReachability(engine::NetworkReachability::ViaLocalArea);
  engine().ApplicationFocus(true);
  EXPECT_TRUE(s.flow->internetConnection);
  SinceData([&] { return !s.internet->gameObject()->activeSelf(); }, 12);
  EXPECT_FALSE(s.internet->gameObject()->activeSelf());
}

TEST_F(GameUIManagerTest, RatePopupAfterTheSetLevelUnlessRatedAndItsStars) {
  Scene s = Launch(false, false, [](Scene& sc) {
    sc.data->GameConfig().isShowRate = true;
    sc.data->GameConfig().showRateLevel = 3;
  });
  SinceData([&] { return !s.splash->IsVisible(); });
  // Stages are selected from 0 and levels count from 1, so level 4 selects index 3.
  auto stageOfLevel = [&](int level) { s.data->StagesAsset()->StageSelect(level - 1); };

  stageOfLevel(3);
  EventDispatcher::Instance().PostEvent(EventID::WinLevel);
  Frames(60);
  EXPECT_FALSE(s.rate->gameObject()->activeSelf()) << "level 3 is not showRateLevel + 1";

  stageOfLevel(4);
  EventDispatcher::Instance().PostEvent(EventID::WinLevel);
  // Five frames fall inside the 0.1 s delay, so the popup must still be closed.
  Frames(5);
  EXPECT_FALSE(s.rate->gameObject()->activeSelf()) << "0.1 s later, not at once";
  SinceData([&] { return Shown(s.rate); }, 30);
  ASSERT_TRUE(Shown(s.rate));

  s.rate->Rate(4);
  // For a rating of 4, stars 0 to 3 take spr[1] and star 4 keeps spr[0].
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.rate->stars[i]->sprite, s.rate->spr[i < 4 ? 1 : 0]) << i;
  EXPECT_EQ(engine::Preferences::Get().GetInt("rate", 0), 1);
  Frames(20);
  EXPECT_TRUE(Shown(s.rate)) << "closes 0.5 s later";
  SinceData([&] { return !s.rate->gameObject()->activeSelf(); }, 30);
  EXPECT_EQ(Lines(engine::Services::kReviewFile, "request"), 0) << "four stars do not ask the store";

  // The selected stage is still level 4, which opened the popup before, so the stored "rate" value
  // is what holds it back now.
  EventDispatcher::Instance().PostEvent(EventID::WinLevel);  // rated: never again
  Frames(60);
  EXPECT_FALSE(s.rate->gameObject()->activeSelf());
}

TEST_F(GameUIManagerTest, FiveStarsAskTheStoreForItsReviewBeforeThePopupCloses) {
  Scene s = Launch(false);
  // Opened directly, so neither the level rule nor the rate settings play a part.
  s.rate->Show(nullptr);
  SinceData([&] { return Shown(s.rate); }, 30);
  s.rate->Rate(5);
  SinceData([&] { return !s.rate->gameObject()->activeSelf(); }, 30);
  Frames(120);
  EXPECT_GE(Lines(engine::Services::kReviewFile, R"("event":"request")"), 1);
}
