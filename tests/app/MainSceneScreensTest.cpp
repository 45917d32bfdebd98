// The screens as the game scene places them: the launch splash over the home screen, Play
// pressed with the finger starting the first level, and the popups wired to their buttons.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/SceneLoading.h"
#include "core/EventDispatcher.h"
#include "makeup/LevelMakeUp.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Network.h"
#include "platform/services/Services.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIImage.h"
#include "screens/GameUIManager.h"
#include "screens/UIHome.h"
#include "screens/UIPopupInternet.h"
#include "screens/UIPopupRate.h"
#include "screens/UISplash.h"
#include "support/EngineFixture.h"
#include "ui/UIAnimation.h"

using namespace lumora;

namespace {

// Loads the real main scene and works its screens by injected touches, reading the outcome from
// widget state, events and stored preferences. SetUp configures the services before the scene
// loads and keeps the scene's GameUIManager in flow_, through which the tests reach the screens.
// Tap and Until both advance the engine frame by frame, so every wait is in game time. The splash
// has to be gone before anything beneath it can be tapped.
class MainSceneScreensTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    // The current configuration is copied, changed in one field and put back, so the other service
    // settings keep their values. This comes before the scene loads, so the splash already meets
    // the failing advert.
    engine::ServicesConfig services = engine::Services::Get().config();
    services.mobileAds.appOpen.loadFailRate = 1;  // no app-open advert over the splash
    engine::Services::Get().Configure(services);
    RegisterAppComponents();
    std::string error;
    // A fatal failure here makes the test framework skip the test body, so the tests can use flow_
    // without checking it.
    ASSERT_TRUE(LoadSceneFile(testing_support::AssetsDir() / "scenes/main.json", &error)) << error;
    flow_ = Find<GameUIManager>();
    ASSERT_NE(flow_, nullptr);
  }
  // Gives null when the scene holds no T, which lets a test poll for an object that appears later,
  // such as the level after Play.
  template <class T>
  T* Find() {
    const auto found = engine().scene().FindObjectsOfType<T>(true);
    return found.empty() ? nullptr : found.front();
  }
  // Presses the middle of the widget's screen rectangle: x 100 with width 80 gives 140. The touch
  // goes in as raw input rather than to the button, so whatever lies on top receives it. Down and
  // up get a frame each, so the press and the release are seen as separate events.
  void Tap(const engine::Component* c) {
    const engine::Rect r = c->gameObject()->GetComponent<engine::RectTransform>()->ScreenRect();
    const engine::Vector2 at{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    engine::Input::Get().InjectDown(at);
    Frames(1);
    engine::Input::Get().InjectUp(at);
    Frames(1);
  }
  // The condition is tested before the first frame, so one that already holds costs no time, and
  // once more after the last, so success on the final frame still counts.
  bool Until(const std::function<bool()>& done, double seconds) {
    const double end = clock().time() + seconds;
    while (!done() && clock().time() < end) Frames(1);
    return done();
  }

  GameUIManager* flow_ = nullptr;
};

}  // namespace

TEST_F(MainSceneScreensTest, SplashThenHomeThenPlayWithTheFingerStartsTheFirstLevel) {
  ASSERT_TRUE(flow_->uiSplash && flow_->uiHome && flow_->uiPopupInternet && flow_->uiPopupRate);
  UISplash* splash = flow_->uiSplash.get();
  UIHome* home = flow_->uiHome.get();
  Frames(2);
  EXPECT_TRUE(splash->IsVisible());
  EXPECT_FALSE(flow_->uiPopupRate->gameObject()->activeSelf());
  EXPECT_FALSE(flow_->uiPopupInternet->gameObject()->activeSelf());

  // Counting starts before the first tap, so the same counter shows that the blocked tap started
  // nothing and the later one started exactly one level.
  int levelStarts = 0;
  EventDispatcher::Instance().RegisterListener(
      EventID::InitLevel, EventCallback(this, "CountInitLevel", [&](const std::any&) { ++levelStarts; }));
  Tap(home->btnPlay.get());  // under the splash: the splash takes the finger
  EXPECT_EQ(levelStarts, 0);

  // The 6 s limit and the 4.9 s check below bracket the 5 s bar, so a splash that closes early
  // fails as well as one that hangs.
  ASSERT_TRUE(Until([&] { return !splash->IsVisible(); }, 6.0));
  EXPECT_GT(clock().time(), 4.9) << "a first launch shows the bar for 5 s";
  EXPECT_FLOAT_EQ(splash->sld->value(), 1.0f);
  ASSERT_TRUE(Until([&] { return home->state() == UIAnimStatus::IsShow; }, 1.0));

  Tap(home->btnPlay.get());
  EXPECT_EQ(levelStarts, 1);
  // The level is not expected right after the tap, so both its creation and the hiding of the home
  // screen are polled.
  ASSERT_TRUE(Until([&] { return Find<LevelMakeUp>() != nullptr && !home->gameObject()->activeSelf(); }, 5.0));
  LevelMakeUp* level = Find<LevelMakeUp>();
  ASSERT_TRUE(Until([&] { return level->gameState == GameState::IDLE; }, 20.0)) << "the first step waits for the player";
  EXPECT_EQ(level->currentStep, 0);
  EXPECT_FALSE(splash->IsVisible()) << "the level-start splash went when the level was set up";
}

TEST_F(MainSceneScreensTest, PopupButtonsAreWired) {
  // A splash still on screen would take the taps meant for the popup.
  Until([&] { return !flow_->uiSplash->IsVisible(); }, 6.0);
  UIPopupRate* rate = flow_->uiPopupRate.get();
  // The sizes are asserted first because the checks below index these lists directly, up to
  // stars[4] and spr[1].
  ASSERT_EQ(rate->btnStars.size(), 5u);
  ASSERT_EQ(rate->stars.size(), 5u);
  ASSERT_EQ(rate->spr.size(), 2u);
  rate->Show(nullptr);
  ASSERT_TRUE(Until([&] { return rate->state() == UIAnimStatus::IsShow; }, 2.0));
  // Index 3 is the fourth star. The two checks that follow sit on either side of the boundary:
  // star 3 must change to spr[1] and star 4 must keep spr[0].
  Tap(rate->btnStars[3].get());  // four stars
  EXPECT_EQ(rate->stars[3]->sprite, rate->spr[1]);
  EXPECT_EQ(rate->stars[4]->sprite, rate->spr[0]);
  EXPECT_EQ(engine::Preferences::Get().GetInt("rate", 0), 1);
  ASSERT_TRUE(Until([&] { return !rate->gameObject()->activeSelf(); }, 2.0));

  // The network state is switched before the event is posted, so the two agree, and switched back
  // before Retry is tapped, so the retry finds a connection and the popup can close.
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  EventDispatcher::Instance().PostEvent(EventID::InternetConnection, false);
  UIAnimation* internet = flow_->uiPopupInternet.get();
  ASSERT_TRUE(Until([&] { return internet->status == UIAnimStatus::IsShow; }, 2.0));
  engine::Network::SetReachability(engine::NetworkReachability::ViaLocalArea);
  Tap(internet->gameObject()->GetComponent<UIPopupInternet>()->btnRetry.get());
  EXPECT_TRUE(Until([&] { return !internet->gameObject()->activeSelf(); }, 2.0));
}
