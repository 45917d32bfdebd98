// Class-wide state kept while no engine runs, and the statics that reach it at exit.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/scene/Engine.h"

namespace {

struct ExitProbeState {
  int value = 0;
};

// A class-level static (as a `static inline` notification is) made before any state is kept
// without an engine, whose destructor looks its state up when the program exits.
struct ReachesItsStateAtExit {
  ~ReachesItsStateAtExit() {
    if (ExitProbeState* state = engine::FindClassState<ExitProbeState>()) state->value = 0;
  }
};

TEST(ClassStateDeathTest, AStaticReachingItsStateAtExitFindsTheStoreStillThere) {
  // A fresh process, so the static below comes before the store's first use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static ReachesItsStateAtExit early;
        engine::ClassState<ExitProbeState>().value = 7;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
