// The window's test adverts: the overlay draws the full-screen advert over everything and the
// banner strip at the bottom, takes every tap while an advert is up, and its close button
// closes the advert only once the countdown is over.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/services/AdOverlay.h"
#include "platform/services/Services.h"
#include "support/EngineFixture.h"

using engine::AdOverlay;
using engine::DrawCommand;
using engine::Services;

namespace {

// A world listener that counts the taps reaching it.
struct CountingListener : engine::PointerListener {
  int downs = 0;
  // The overlay has to be asked before a listener of this priority; otherwise downs would also
  // rise for taps that land on an advert.
  int pointerPriority() const override { return 100; }
  // Counts only the Down phase, so one Tap, which injects a down and an up, adds one.
  bool OnPointer(const engine::PointerEvent& e) override {
    if (e.phase == engine::PointerPhase::Down) ++downs;
    return true;
  }
};

class AdOverlayTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    engine::GameObject* object = engine::GameObject::Create("AdOverlay");
    overlay = object->AddComponent<AdOverlay>();
    engine::Input::Get().AddListener(&world);
  }
  // Input was given the address of the member world, so the listener is taken out here, before the
  // fixture and its members are destroyed.
  void TearDown() override { engine::Input::Get().RemoveListener(&world); }
  engine::AdScreen& screen() { return Services::Get().screen(); }
  // Builds a new frame on each call and keeps its text commands in frame order, so the answer
  // reflects the state at that moment.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const DrawCommand& c : engine::RenderSystem::Get().BuildFrame().commands())
      if (c.kind == DrawCommand::Kind::Text) out.push_back(c.text.text);
    return out;
  }
  // Matches a whole text command, not a part of one: "Reward in 3" would not match "Reward in 30".
  bool Drew(const std::string& text) {
    const auto texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  void Tap(engine::Vector2 at) {
    engine::Input::Get().InjectDown(at);
    engine::Input::Get().InjectUp(at);
    Frames(1);
  }
  AdOverlay* overlay = nullptr;
  CountingListener world;
};

TEST_F(AdOverlayTest, AFullScreenAdvertCoversEverythingUntilItsCloseButtonIsTapped) {
  int closed = 0, clicked = 0;
  engine::AdScreen::Hooks hooks;
  hooks.onClosed = [&] { ++closed; };
  hooks.onClicked = [&] { ++clicked; };
  // The last value is the advert's length of 3.0 s, which the countdown text shows as "Reward in
  // 3".
  ASSERT_TRUE(screen().Show({"mediation", "REWARDED", "unit", "unlock", "NetA", 3.0}, hooks));
  EXPECT_TRUE(screen().manualClose) << "the overlay makes the player close adverts";
  EXPECT_TRUE(Drew("TEST AD"));
  EXPECT_TRUE(Drew("Rewarded video"));
  EXPECT_TRUE(Drew("Reward in 3"));

  const auto layout = AdOverlay::LayoutFor(engine::Screen::Current());
  const engine::Vector2 closeAt{layout.closeButton.x + 5, layout.closeButton.y + 5};
  Tap(closeAt);  // no close button during the countdown: a tap on the advert
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(world.downs, 0) << "nothing under the advert hears the tap";

  // 0.1 s past the 3.0 s length, so the countdown is over and the close button takes the place of
  // the remaining time.
  Seconds(3.1);
  EXPECT_TRUE(Drew("X"));
  EXPECT_TRUE(Drew("Reward granted"));
  Seconds(5);
  EXPECT_TRUE(screen().isShowing()) << "waits for the player";
  Tap(closeAt);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(screen().isShowing());
  // The same kind of tap that was swallowed before now adds the first count, which shows that the
  // overlay lets go of input once the advert is closed.
  Tap({10, 10});
  EXPECT_EQ(world.downs, 1) << "taps reach the game again";
}

TEST_F(AdOverlayTest, TheBannerIsAStripAtTheBottomThatTakesItsOwnTaps) {
  screen().SetBanner(engine::BannerView{"banner", "NetC", engine::Color::Black()});
  const auto layout = AdOverlay::LayoutFor(engine::Screen::Current());
  // y grows downwards here, so the strip's y plus its height has to equal the screen height.
  EXPECT_FLOAT_EQ(layout.banner.y + layout.banner.height, static_cast<float>(engine::Screen::Current().height));
  EXPECT_TRUE(Drew("Test banner  NetC"));
  Tap({layout.banner.x + 20, layout.banner.y + 10});
  EXPECT_EQ(world.downs, 0);
  Tap({20, 20});
  EXPECT_EQ(world.downs, 1);
}

TEST_F(AdOverlayTest, WithoutManualCloseAdvertsCloseByThemselves) {
  overlay->SetManualClose(false);
  int closed = 0;
  // The hooks are filled by position: the first two stay empty and the third is onClosed.
  screen().Show({"mobileAds", "APPOPEN", "aoa", "", "AdMob", 1.0}, {nullptr, nullptr, [&] { ++closed; }});
  // Half a second more than the 1.0 s length, with no tap, so only the automatic close can raise
  // the count.
  Seconds(1.5);
  EXPECT_EQ(closed, 1);
}

}  // namespace
