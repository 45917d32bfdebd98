/*
 * Feeds hand-built SDL events to a PointerTranslator and checks which pointer events come out at
 * the engine's listeners. Each test passes its events to Handle, runs one frame, and only then
 * reads what the fixture's recorder collected. The exact number of recorded events matters as much
 * as their content, since it shows that ignored input left no trace.
 */
#include "platform/sdl/PointerTranslator.h"

#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include "support/EngineFixture.h"

using namespace engine;

namespace {

// The event is zeroed first, so fields not set here read as 0. The default `which` of 0 differs
// from SDL_TOUCH_MOUSEID, so the event counts as coming from a real mouse.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Motion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

}  // namespace

class PointerTranslatorTest : public testing_support::EngineTest {
 protected:
  // Records what reaches the engine's listeners, in order.
  struct Recorder : PointerListener {
    std::vector<PointerEvent> seen;
    int pointerPriority() const override { return 0; }
    bool OnPointer(const PointerEvent& e) override {
      seen.push_back(e);
      return false;
    }
  };
  PointerTranslatorTest() { Input::Get().AddListener(&recorder_); }
  // Input was given a pointer to a member of this fixture, so it must be unregistered before that
  // member is destroyed.
  ~PointerTranslatorTest() override { Input::Get().RemoveListener(&recorder_); }
  Recorder recorder_;
  PointerTranslator translator_{PointerBoundary::Get()};
};

TEST_F(PointerTranslatorTest, TheLeftButtonIsTheFingerAndWindowPointsAreScaledToPixels) {
  translator_.SetSurface(1080, 1920, 2, 2);  // a high-density window: 540 x 960 points
  EXPECT_TRUE(translator_.Handle(Motion(5, 5)));  // hovering: no press, nothing sent
  translator_.Handle(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1));  // other buttons: ignored
  translator_.Handle(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
  translator_.Handle(Motion(30, 40));
  // Releasing the right button mid-press must not end the left one's press: the single Up has to
  // carry the left release's position, (30, 40) * 2 = (60, 80).
  translator_.Handle(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 1));
  translator_.Handle(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 40));
  Frames(1);
  ASSERT_EQ(recorder_.seen.size(), 3u);
  EXPECT_EQ(recorder_.seen[0].phase, PointerPhase::Down);
  EXPECT_EQ(recorder_.seen[0].position, (Vector2{20, 40}));
  EXPECT_EQ(recorder_.seen[1].phase, PointerPhase::Move);
  EXPECT_EQ(recorder_.seen[2].phase, PointerPhase::Up);
  EXPECT_EQ(recorder_.seen[2].position, (Vector2{60, 80}));
}

TEST_F(PointerTranslatorTest, MouseEventsMadeFromTouchesAreNotCountedTwice) {
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 3;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  translator_.Handle(finger);
  // SDL marks mouse events it makes from touches with SDL_TOUCH_MOUSEID; if they were let through,
  // the recorder would hold more than the finger's one event.
  translator_.Handle(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 270, 240, SDL_TOUCH_MOUSEID));
  translator_.Handle(Motion(300, 300, SDL_TOUCH_MOUSEID));
  Frames(1);
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_EQ(recorder_.seen[0].position, (Vector2{270, 240}));  // 0..1 of the 540 x 960 surface
}

TEST_F(PointerTranslatorTest, LosingTheWindowMidPressCancelsIt) {
  translator_.Handle(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
  translator_.Cancel();
  translator_.Cancel();  // nothing pressed any more: nothing more sent
  translator_.Handle(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10));  // the press is over
  Frames(1);
  // Down and one Cancel; a repeated Cancel or the late release would make it three.
  ASSERT_EQ(recorder_.seen.size(), 2u);
  EXPECT_EQ(recorder_.seen[1].phase, PointerPhase::Cancel);
  EXPECT_FALSE(Input::Get().GetPointer());
  EXPECT_FALSE(translator_.pressed());
}
