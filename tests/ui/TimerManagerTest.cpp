// Delayed actions run in real time: on schedule at time scale 0, repeating until stopped.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"
#include "ui/TimerManager.h"

using namespace lumora;
using engine::GameObject;
using engine::LogLevel;
using engine::RoutineHandle;

namespace {

class TimerManagerTest : public testing_support::EngineTest {
 protected:
  // The closure keeps a pointer to the fixture, so an action made here must not run after the test
  // is gone. It notes real time because game time stands still at time scale 0.
  std::function<void()> Record() {
    return [this] { at.push_back(clock().realtimeSinceStartup()); };
  }
  std::vector<double> at;  // real time of each run
};

// Asks for a delay of 0 from its first Update, as game code would, and notes the frames.
class ZeroDelayUser : public engine::Component {
 public:
  // Has to be set before the first Update, which reads it once when it asks for the delay.
  bool repeat = false;
  // -1 stands for "not asked yet". Update returns once this holds a frame number, so each
  // component makes a single request.
  int64_t askedIn = -1;
  std::vector<int64_t> ranIn;
  RoutineHandle handle;
  void Update() override {
    if (askedIn >= 0) return;
    askedIn = Frame();
    handle = TimerManager::DelayCall(
        0, [this] { ranIn.push_back(Frame()); }, repeat);
  }
  static int64_t Frame() { return engine::Engine::Get().clock().frameCount(); }
};

using testing_support::kFrame;

}  // namespace

TEST_F(TimerManagerTest, OneShotRunsOnceAfterItsDelayInRealTimeAlsoAtTimeScaleZero) {
  clock().SetTimeScale(0);
  TimerManager::DelayCall(1.5f, Record(), false);
  EXPECT_NE(GameObject::Find("TimerManager"), nullptr);
  Seconds(1.45);
  EXPECT_TRUE(at.empty());
  // 4.45 s have passed in total. A repeating call would also have run at 3.0 s, so a single entry
  // proves the one shot.
  Seconds(3);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_NEAR(at[0], 1.5, kFrame);
  EXPECT_EQ(clock().time(), 0.0) << "no game time passed";
}

TEST_F(TimerManagerTest, RepeatingRunsEveryDelayUntilStopped) {
  const RoutineHandle handle = TimerManager::DelayCall(2.0f, Record(), true);
  Seconds(6.5);
  ASSERT_EQ(at.size(), 3u);
  // Each run is held against a multiple of the delay, not against the run before it, so lateness
  // must not add up: the third has to come within a frame of 6.0 s. The 1e-9 absorbs rounding.
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], 2.0 * static_cast<double>(i + 1), kFrame + 1e-9);
  TimerManager::StopDelayCall(handle);
  EXPECT_FALSE(handle.IsRunning());
  // This reaches 11.5 s, past the runs that would have been due at 8 and 10 s.
  Seconds(5);
  EXPECT_EQ(at.size(), 3u);
}

TEST_F(TimerManagerTest, NegativeDelayNeverRuns) {
  const RoutineHandle handle = TimerManager::DelayCall(-1.0f, Record(), true);
  EXPECT_FALSE(handle.IsRunning());
  Seconds(3);
  EXPECT_TRUE(at.empty());
}

TEST_F(TimerManagerTest, ZeroDelayWaitsForTheEndOfTheFrameFirst) {
  auto* once = GameObject::Create("once")->AddComponent<ZeroDelayUser>();
  auto* every = GameObject::Create("every")->AddComponent<ZeroDelayUser>();
  every->repeat = true;
  // The first of the four frames asks and the other three each run the repeating action, hence f +
  // 1 to f + 3.
  Frames(4);
  EXPECT_EQ(once->ranIn, std::vector<int64_t>{once->askedIn + 1});
  const int64_t f = every->askedIn;
  EXPECT_EQ(every->ranIn, (std::vector<int64_t>{f + 1, f + 2, f + 3}));
  TimerManager::StopDelayCall(every->handle);
  Frames(2);
  EXPECT_EQ(every->ranIn.size(), 3u);
}

TEST_F(TimerManagerTest, StoppingIsHarmlessWithoutAHandleOrASingleton) {
  TimerManager::StopDelayCall(RoutineHandle{});
  EXPECT_EQ(GameObject::Find("TimerManager"), nullptr) << "stopping does not create the singleton";

  TimerManager::DelayCall(1.0f, Record(), true);
  GameObject::Destroy(GameObject::Find("TimerManager"));
  Frames(1);
  TimerManager::StopDelayCall(RoutineHandle{});
  // Long enough for the 1 s repeat to have shown itself had its wait survived.
  Seconds(3);
  EXPECT_TRUE(at.empty()) << "the waits ended with the singleton";
}

TEST_F(TimerManagerTest, AFailingActionIsLoggedAndARepeatingOneGoesOn) {
  int runs = 0;
  TimerManager::DelayCall(
      1.0f,
      [&] {
        ++runs;
        throw std::runtime_error("no sound");
      },
      true);
  // Due times 1, 2 and 3 s fit, with 0.1 s to spare. An exception that escaped the wait would end
  // the repetition at one run.
  Seconds(3.1);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(log_.Count(LogLevel::Error, "[TimerManager] delayed action failed: no sound"), 3u);
}
