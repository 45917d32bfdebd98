// Routines: their clocks, end-of-frame resumption, nesting, and how they end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/routine/Routine.h"
#include "platform/scene/Engine.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Writes its own hooks into the trace, and a routine can write there too, so one list shows how
// they interleave.
class Host : public Component {
 public:
  std::vector<std::string> trace;
  void Update() override { trace.push_back("update"); }
  void LateUpdate() override { trace.push_back("late"); }
};

class RoutineTest : public testing_support::EngineTest {
 protected:
  Host* host = GameObject::Create("host")->AddComponent<Host>();
};

// The wait length is copied into the routine, but the counter is held by reference and must
// outlive it.
Routine WaitGame(double s, int& done) {
  co_await WaitSeconds(s);
  ++done;
}

Routine WaitReal(double s, int& done) {
  co_await WaitRealtime(s);
  ++done;
}

}  // namespace

TEST_F(RoutineTest, GameTimeWaitStandsStillAtTimeScaleZeroWhileRealTimeRuns) {
  int game = 0, real = 0;
  host->StartRoutine(WaitGame(1.0, game));
  host->StartRoutine(WaitReal(1.0, real));
  // Both routines have already begun their waits, so the scale change has to act on waits in
  // progress.
  clock().SetTimeScale(0);
  Seconds(3);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 1);
  clock().SetTimeScale(1);
  // None of the three seconds at scale zero counted: the full second is still to come, and at 60
  // frames a second it ends on the 60th frame, not the 59th.
  Frames(59);
  EXPECT_EQ(game, 0);
  Frames(1);
  EXPECT_EQ(game, 1);
}

TEST_F(RoutineTest, RunsAtOnceUntilItsFirstWait) {
  int steps = 0;
  // The counter comes in as a parameter because parameters are kept in the coroutine's own frame,
  // while a lambda's captures stay in the lambda object.
  auto r = [](int& n) -> Routine {
    ++n;
    co_await WaitFrame();
    ++n;
  };
  host->StartRoutine(r(steps));
  EXPECT_EQ(steps, 1);
  Frames(1);
  EXPECT_EQ(steps, 2);
}

TEST_F(RoutineTest, WaitsResumeAfterUpdatesAndEndOfFrameAfterLateUpdate) {
  auto r = [](Host& h) -> Routine {
    co_await WaitFrame();
    h.trace.push_back("after-wait");
    co_await WaitEndOfFrame();
    h.trace.push_back("end-of-frame");
  };
  // One frame is run and its trace dropped, so the list below holds exactly the frame in which the
  // routine resumes.
  Frames(1);
  host->trace.clear();
  host->StartRoutine(r(*host));
  Frames(1);
  EXPECT_EQ(host->trace, (std::vector<std::string>{"update", "after-wait", "late", "end-of-frame"}));
}

TEST_F(RoutineTest, NestedRoutineIsAwaitedToItsEnd) {
  std::vector<int> order;
  auto inner = [](std::vector<int>& o) -> Routine {
    o.push_back(2);
    co_await WaitSeconds(0.5);
    o.push_back(3);
  };
  // The captured inner is read from this lambda object when the routine runs, so outer must stay
  // alive until then; here it is a local of the test.
  auto outer = [inner](std::vector<int>& o) -> Routine {
    o.push_back(1);
    co_await inner(o);
    o.push_back(4);
    co_await WaitFrame();
    o.push_back(5);
  };
  RoutineHandle h = host->StartRoutine(outer(order));
  // StartRoutine returns only at the first real wait, which lies inside the inner routine, so 1
  // and 2 are already there.
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  Seconds(0.5);
  // The end of the inner routine resumes the outer one in the same frame: 4 follows 3 at once, and
  // the outer one then stops at its own wait.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(h.IsRunning());
  Frames(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, StoppedRoutinesNeverRunTheirRest) {
  struct Case {
    const char* how;
    void (*stop)(Host&, RoutineHandle&);
  };
  const Case cases[] = {
      {"StopRoutine", [](Host& h, RoutineHandle& r) { h.StopRoutine(r); }},
      {"StopAllRoutines", [](Host& h, RoutineHandle&) { h.StopAllRoutines(); }},
      {"deactivating the object", [](Host& h, RoutineHandle&) { h.gameObject()->SetActive(false); }},
      {"destroying the host", [](Host& h, RoutineHandle&) { GameObject::Destroy(&h); }},
      {"destroying the object", [](Host& h, RoutineHandle&) { GameObject::Destroy(h.gameObject()); }},
  };
  for (const Case& c : cases) {
    // Each way of stopping gets its own host, since some of them destroy it.
    Host* h = GameObject::Create(c.how)->AddComponent<Host>();
    int done = 0;
    RoutineHandle r = h->StartRoutine(WaitGame(0.1, done));
    c.stop(*h, r);
    // Runs well past the 0.1 second wait. In the last two cases the host is gone by now, so only
    // the handle is read afterwards.
    Seconds(0.5);
    EXPECT_EQ(done, 0) << c.how;
    EXPECT_FALSE(r.IsRunning()) << c.how;
  }
}

TEST_F(RoutineTest, DisablingOnlyTheComponentKeepsItsRoutines) {
  int done = 0;
  host->StartRoutine(WaitGame(0.1, done));
  // Unlike deactivating the object, this must leave the running routine alone.
  host->SetEnabled(false);
  Seconds(0.2);
  EXPECT_EQ(done, 1);
}

TEST_F(RoutineTest, InactiveHostCannotStartARoutine) {
  int done = 0;
  host->gameObject()->SetActive(false);
  // Starting is refused with a warning, and the handle that comes back is simply not running.
  RoutineHandle r = host->StartRoutine(WaitGame(0, done));
  EXPECT_FALSE(r.IsRunning());
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "'host' is inactive"));
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndOthers) {
  int after = 0;
  RoutineHandle other = host->StartRoutine(WaitGame(0.1, after));
  auto self = [](Host& h, RoutineHandle& victim, int& n) -> Routine {
    // With this wait the stopping happens while the engine is resuming routines, not inside
    // StartRoutine.
    co_await WaitFrame();
    h.StopRoutine(victim);
    h.StopAllRoutines();  // includes this one: it ends at its next wait
    ++n;
    co_await WaitFrame();
    // If the routine were resumed once more, the count would be 101 instead of 1.
    n += 100;
  };
  int mine = 0;
  host->StartRoutine(self(*host, other, mine));
  Seconds(0.5);
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(engine().routines().runningCount(), 0u);
}

TEST_F(RoutineTest, WaitUntilChecksOncePerFrameAfterTheFrameItBegan) {
  bool flag = true;
  int done = 0;
  auto r = [](bool& f, int& n) -> Routine {
    co_await WaitUntil([&f] { return f; });
    ++n;
  };
  // The condition holds from the start, so only the rule about the first frame can delay the
  // routine.
  host->StartRoutine(r(flag, done));
  EXPECT_EQ(done, 0) << "never resumes in the frame it began";
  Frames(1);
  EXPECT_EQ(done, 1);
}

TEST_F(RoutineTest, AFailureInsideARoutineIsLoggedAndEndsIt) {
  auto r = []() -> Routine {
    // The wait moves the throw out of StartRoutine and into a frame, where the engine has to catch
    // it.
    co_await WaitFrame();
    throw std::runtime_error("broken step");
  };
  RoutineHandle h = host->StartRoutine(r());
  Frames(2);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "broken step"));
}
