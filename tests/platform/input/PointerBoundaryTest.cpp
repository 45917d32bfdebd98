#include "platform/input/PointerBoundary.h"

#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

struct Seen : PointerListener {
  std::vector<PointerEvent> events;
  int pointerPriority() const override { return 0; }
  bool OnPointer(const PointerEvent& e) override {
    events.push_back(e);
    return false;
  }
};

struct Tap : PointerTap {
  std::vector<RawPointerEvent> entered;
  std::vector<double> frames;
  void OnPointerEntered(const RawPointerEvent& e) override { entered.push_back(e); }
  void OnFrameStart(double realDelta) override { frames.push_back(realDelta); }
};

class PointerBoundaryTest : public testing_support::EngineTest {
 protected:
  PointerBoundaryTest() { Input::Get().AddListener(&seen_); }
  ~PointerBoundaryTest() override { Input::Get().RemoveListener(&seen_); }
  PointerBoundary& boundary() { return PointerBoundary::Get(); }
  Seen seen_;
};

using K = RawPointerKind;

TEST_F(PointerBoundaryTest, OnePointerAtATimeWhateverEnters) {
  boundary().SetSurface(540, 960, 2, 2);  // a high-density window: 270 x 480 coordinates
  struct Case {
    RawPointerEvent in;
    bool reaches;
  };
  const Case cases[] = {
      {{K::MouseMove, 5, 5}, false},           // hovering
      {{K::FingerMove, 0.1f, 0.1f, 9}, false}, // a finger that never went down
      {{K::MouseDown, 10, 20}, true},
      {{K::FingerDown, 0.5f, 0.5f, 3}, false}, // a finger while the mouse presses
      {{K::MouseMove, 30, 40}, true},
      {{K::MouseDown, 1, 1}, false},           // already pressed
      {{K::MouseUp, 30, 40}, true},
      {{K::MouseUp, 30, 40}, false},           // nothing pressed any more
      {{K::FingerDown, 0.5f, 0.25f, 3}, true},
      {{K::MouseDown, 1, 1}, false},           // the mouse while a finger presses
      {{K::FingerMove, 0.9f, 0.9f, 4}, false}, // a second finger
      {{K::FingerUp, 0.5f, 0.5f, 3}, true},
      {{K::Cancel}, false},                    // nothing pressed: no cancel
  };
  size_t expected = 0;
  for (const Case& c : cases) {
    boundary().Enter(c.in);
    Frames(1);
    if (c.reaches) ++expected;
    ASSERT_EQ(seen_.events.size(), expected) << "after event kind " << static_cast<int>(c.in.kind);
  }
  EXPECT_EQ(seen_.events[0].position, (Vector2{20, 40}));   // window coordinates x 2
  EXPECT_EQ(seen_.events[2].position, (Vector2{60, 80}));
  EXPECT_EQ(seen_.events[3].position, (Vector2{270, 240}));  // 0..1 of the 540 x 960 surface
  EXPECT_EQ(seen_.events[4].phase, PointerPhase::Up);
}

TEST_F(PointerBoundaryTest, CancelEndsAPressWhereItWas) {
  boundary().Enter({K::MouseDown, 10, 10});
  boundary().Enter({K::MouseMove, 50, 60});
  boundary().Cancel();
  boundary().Enter({K::MouseUp, 50, 60});  // the press is over already
  Frames(1);
  ASSERT_EQ(seen_.events.size(), 3u);
  EXPECT_EQ(seen_.events[2].phase, PointerPhase::Cancel);
  EXPECT_EQ(seen_.events[2].position, (Vector2{50, 60}));
  EXPECT_FALSE(Input::Get().GetPointer());
  EXPECT_FALSE(boundary().pressed());
}

TEST_F(PointerBoundaryTest, TheTapSeesEverythingThatEnteredAndEachFramesTimeStep) {
  Tap tap;
  boundary().SetTap(&tap);
  boundary().Enter({K::MouseMove, 1, 1});  // taken by nobody, still crossed the boundary
  boundary().Enter({K::MouseDown, 2, 3});
  engine().Step(0.25);
  engine().Step(1.5);  // a stall: the clock clamps it, the tap hears what the frame was given
  boundary().SetTap(nullptr);
  engine().Step(0.1);
  ASSERT_EQ(tap.entered.size(), 2u);
  EXPECT_EQ(tap.entered[1], (RawPointerEvent{K::MouseDown, 2, 3}));
  EXPECT_EQ(tap.frames, (std::vector<double>{0.25, 1.5}));
}

TEST_F(PointerBoundaryTest, WindowAndPixelPointsAreEachOthersInverse) {
  boundary().SetSurface(1080, 1920, 2, 2);
  EXPECT_EQ(boundary().WindowPointFor({100, 300}), (Vector2{50, 150}));
  EXPECT_EQ(boundary().PixelPointFor({50, 150}), (Vector2{100, 300}));
}

}  // namespace
