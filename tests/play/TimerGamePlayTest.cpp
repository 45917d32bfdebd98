// The countdown: 3, 2, 1 a second apart, then the bell for a second; the count is not reset.
#include <gtest/gtest.h>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "play/PlayFixture.h"
#include "play/TextMesh.h"
#include "play/TimerGamePlay.h"

using engine::GameObject;
using lumora::TextMesh;
using lumora::TimerGamePlay;

namespace {

// Runs the countdown coroutine on a host component and samples what it shows at chosen game times.
// The fixture wires a timer to a text and a bell, RunTimer awaits the countdown and then raises
// done_, and the tests advance the clock and read those three. The last-but-one test skips the
// routine and calls SetTime directly.
class Host : public engine::Component {};

engine::Routine RunTimer(TimerGamePlay* timer, bool* done) {
  co_await timer->TimerStart();
  *done = true;
}

class TimerGamePlayTest : public play_test::PlayTest {
 protected:
  TimerGamePlayTest() {
    GameObject* o = GameObject::Create("Timer");
    timer_ = o->AddComponent<TimerGamePlay>();
    text_ = GameObject::Create("Count", &o->transform())->AddComponent<TextMesh>();
    bell_ = GameObject::Create("Bell", &o->transform());
    timer_->text = text_;
    timer_->bell = bell_;
    host_ = GameObject::Create("Level")->AddComponent<Host>();
  }
  // The tests read the result right after this call, so the routine is expected to run up to its
  // first wait inside StartRoutine.
  void Start() { host_->StartRoutine(RunTimer(timer_, &done_)); }
  bool TextShown() const { return text_->gameObject()->activeSelf(); }
  bool BellShown() const { return bell_->activeSelf(); }
  static bool AnySoundTracked() {
    // A list that has not been created counts as no sound.
    return lumora::SoundManager::State().listSoundPlaying && !lumora::SoundManager::State().listSoundPlaying->empty();
  }

  TimerGamePlay* timer_ = nullptr;
  TextMesh* text_ = nullptr;
  GameObject* bell_ = nullptr;
  Host* host_ = nullptr;
  bool done_ = false;
};

TEST_F(TimerGamePlayTest, CountsThreeTwoOneThenRingsAndEndsAfterFourSeconds) {
  Start();
  struct Expect {
    double at;  // seconds since the start
    const char* text;
    bool textShown, bellShown, done;
  };
  // Samples sit mid-second, away from the changes at 1, 2 and 3 s; 3.9 and 4.1 bracket the end at
  // 4 s.
  const Expect timeline[] = {
      {0.5, "3", true, false, false}, {1.5, "2", true, false, false}, {2.5, "1", true, false, false},
      {3.5, "0", false, true, false}, {3.9, "0", false, true, false}, {4.1, "0", false, true, true},
  };
  double now = 0;
  for (const Expect& e : timeline) {
    // Seconds takes a duration, so going from the 0.5 row to the 1.5 row advances 1.0.
    Seconds(e.at - now);
    now = e.at;
    SCOPED_TRACE(e.at);
    EXPECT_EQ(text_->text, e.text);
    EXPECT_EQ(TextShown(), e.textShown);
    EXPECT_EQ(BellShown(), e.bellShown);
    EXPECT_EQ(done_, e.done);
    EXPECT_FALSE(AnySoundTracked());  // the step's countdown cue is the level's, not the timer's
  }
  // Four steps of one from 3 give -1, one past the 0 that showed the bell.
  EXPECT_EQ(timer_->number, -1);

  done_ = false;
  Start();  // not reset: a second run ends at once
  EXPECT_TRUE(done_);
  EXPECT_EQ(timer_->number, -1);
}

TEST_F(TimerGamePlayTest, FromZeroTheBellShowsForOneSecond) {
  timer_->number = 0;
  Start();
  EXPECT_TRUE(BellShown());
  EXPECT_FALSE(TextShown());
  Seconds(0.9);
  EXPECT_FALSE(done_);
  Seconds(0.2);
  EXPECT_TRUE(done_);
}

TEST_F(TimerGamePlayTest, SetTimeShowsTheNumberOrTheBell) {
  timer_->SetTime(5);
  EXPECT_EQ(text_->text, "5");
  EXPECT_TRUE(TextShown());
  EXPECT_FALSE(BellShown());
  timer_->SetTime(-2);
  EXPECT_EQ(text_->text, "-2");
  EXPECT_FALSE(TextShown());
  EXPECT_TRUE(BellShown());
}

TEST_F(TimerGamePlayTest, TheCountStandsStillWhileTheGameIsPaused) {
  Start();
  clock().SetTimeScale(0);
  Seconds(3);
  EXPECT_EQ(text_->text, "3");
  clock().SetTimeScale(1);
  // Had the paused three seconds counted, 4.1 s would have passed and the text would read 0.
  Seconds(1.1);
  EXPECT_EQ(text_->text, "2");
}

}  // namespace
