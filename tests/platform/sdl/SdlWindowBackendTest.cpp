#include "platform/sdl/SdlWindowBackend.h"

#include <gtest/gtest.h>

using engine::SdlWindowBackend;

// How much game time one window frame may move: after a resume or a long stall only one frame,
// so tweens and routines pick up where they were instead of jumping.
TEST(SdlWindowBackend, TheFrameAfterAResumeOrAStallMovesOneFrame) {
  struct Case {
    double realDelta;
    bool resumed;
    int targetFps;
    double expected;
  };
  const double clockLimit = 1.0 / 3.0;
  const Case cases[] = {
      {1.0 / 60, false, 60, clockLimit},  // a normal frame: the clock's own limit applies
      {0.2, false, 60, clockLimit},       // a slow frame, not yet a stall
      {0.5, false, 60, 1.0 / 60},         // a stall
      {30.0, true, 60, 1.0 / 60},         // back from the background
      {0.01, true, 30, 1.0 / 30},         // the first frame, at the game's own rate
      {5.0, true, -1, 1.0 / 60},          // no target rate set: 60
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(SdlWindowBackend::FrameLimit(c.realDelta, c.resumed, c.targetFps, clockLimit), c.expected)
        << c.realDelta << (c.resumed ? " resumed" : "");
}
