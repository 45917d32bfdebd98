// Tweeners: timing against the engine clock, delays, loops, update modes, control by target,
// callbacks that kill or complete, targets that die, and routines that await a tween.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/routine/Routine.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class Host : public Component {};

// A component that owns a value, as a sprite owns its colour or a camera its size.
class Holder : public Component {
 public:
  float size = 5;
  Color color{1, 0.5f, 0.25f, 1};
};

// The members depend on their order: obj is created once the engine fixture is up, and tr takes
// its address from obj, so tr must stay declared after it.
class TweenTest : public testing_support::EngineTest {
 protected:
  GameObject* obj = GameObject::Create("obj");
  Transform* tr = &obj->transform();
  float X() const { return tr->localPosition().x; }
};

TEST_F(TweenTest, FirstStepIsTheNextFrameAndTheEndLandsExactlyOnTime) {
  Tween t = Tweens::LocalMoveX(tr, 1, 1).SetEase(Ease::Linear);
  EXPECT_EQ(X(), 0);  // nothing moves in the frame the tween is made
  // A one-second tween takes 60 of these frames, so 30 frames are the halfway point: 0.5 with a
  // linear ease.
  Frames(30);
  EXPECT_NEAR(X(), 0.5f, 1e-4f);
  Frames(29);
  EXPECT_TRUE(t.IsActive());
  Frames(1);
  // Compared exactly, unlike the midpoint: the last step has to write the end value itself, not a
  // sum of 60 rounded steps.
  EXPECT_EQ(X(), 1);
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, WithoutAnEaseTheDefaultOutQuadIsUsed) {
  Tweens::LocalMoveX(tr, 1, 1);
  Frames(30);
  // OutQuad is 1 - (1 - t)^2, so half the time gives 1 - 0.25 = 0.75, where a linear ease would
  // give 0.5.
  EXPECT_NEAR(X(), 0.75f, 1e-3f);
}

TEST_F(TweenTest, DelayHoldsTheStartAndCapturesTheStartValueWhenItEnds) {
  int starts = 0;
  Tweens::LocalMoveX(tr, 2, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++starts; });
  Frames(15);
  tr->SetLocalPosition({1, 0, 0});  // moved during the delay: the tween starts from here
  // 15 + 14 = 29 frames, one short of the 30 that make up the delay, so OnStart must not have run
  // and X is still where the test put it.
  Frames(14);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(X(), 1);
  Frames(31);  // 0.5 s of delay, then 0.5 s of the tween
  EXPECT_EQ(starts, 1);
  // Halfway from 1 to 2. Had the start been captured when the tween was made, it would be halfway
  // from 0 to 2, which is 1.
  EXPECT_NEAR(X(), 1.5f, 1e-3f);
}

struct LoopCase {
  LoopType type;
  // Expected X after 1.25 s, after 2.5 s and at the end of three one-second loops from 0 to 1. At
  // 1.25 s the second loop is a quarter done: Restart is back at 0.25, Yoyo runs backwards and has
  // reached 0.75, Incremental adds to the first loop's end and has 1.25. Yoyo ends on 1 because
  // the third loop runs forwards again.
  float at1_25, at2_5, atEnd;
};

TEST_F(TweenTest, LoopsRestartYoyoAndIncrement) {
  const LoopCase cases[] = {
      {LoopType::Restart, 0.25f, 0.5f, 1.0f},
      {LoopType::Yoyo, 0.75f, 0.5f, 1.0f},
      {LoopType::Incremental, 1.25f, 2.5f, 3.0f},
  };
  for (const LoopCase& c : cases) {
    // The case before leaves X at its own end value, and the tween starts from wherever X is, so
    // each case needs the reset.
    tr->SetLocalPosition({0, 0, 0});
    int steps = 0, completes = 0;
    Tween t = Tweens::LocalMoveX(tr, 1, 1).SetEase(Ease::Linear).SetLoops(3, c.type);
    t.OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completes; });
    Frames(75);
    EXPECT_NEAR(X(), c.at1_25, 1e-3f) << static_cast<int>(c.type);
    EXPECT_EQ(steps, 1);
    Frames(75);
    EXPECT_NEAR(X(), c.at2_5, 1e-3f) << static_cast<int>(c.type);
    Frames(30);
    EXPECT_NEAR(X(), c.atEnd, 1e-5f) << static_cast<int>(c.type);
    // The end of the last loop counts as a step too, so three loops give three steps, and
    // OnComplete comes once on top of them.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
  }
}

TEST_F(TweenTest, EndlessLoopsCannotBeCompletedButCanBeKilledWhereTheyStand) {
  int completes = 0;
  Tween t = Tweens::LocalMoveX(tr, 1, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
  t.OnComplete([&] { ++completes; });
  Frames(600);
  EXPECT_TRUE(t.IsActive());
  // Endless loops have no end to jump to, so Complete leaves the tween running.
  t.Complete();
  EXPECT_TRUE(t.IsActive());
  // 600 frames are ten whole loops, which puts X back at 0. Another 15 frames move it off both
  // ends, so a jump to either end by the Kill below would show.
  Frames(15);
  const float here = X();
  // Kill(true) asks for completion first, but with endless loops it only stops the tween: X stays
  // put and OnComplete does not run.
  t.Kill(true);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(X(), here);
  EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, TimeScaleZeroFreezesGameTimeTweensButNotUnscaledOnesNorDelayedCalls) {
  GameObject* other = GameObject::Create("other");
  Tweens::LocalMoveX(tr, 1, 1).SetEase(Ease::Linear);
  Tweens::LocalMoveX(&other->transform(), 1, 1).SetEase(Ease::Linear).SetUpdate(TimeMode::Unscaled);
  int realCalls = 0, gameCalls = 0;
  // Without the third argument a delayed call runs on unscaled time, so this one fires while the
  // game is frozen.
  Tweens::DelayedCall(0.5f, [&] { ++realCalls; });
  Tweens::DelayedCall(
      0.5f, [&] { ++gameCalls; }, /*unscaled=*/false);
  clock().SetTimeScale(0);
  Seconds(1);
  EXPECT_EQ(X(), 0);
  EXPECT_EQ(other->transform().localPosition().x, 1);
  EXPECT_EQ(realCalls, 1);
  EXPECT_EQ(gameCalls, 0);
  clock().SetTimeScale(1);
  // Game time stood still during the frozen second, so the scaled tween and the scaled call both
  // count their 0.5 s from here.
  Seconds(0.5);
  EXPECT_NEAR(X(), 0.5f, 1e-3f);
  EXPECT_EQ(gameCalls, 1);
}

TEST_F(TweenTest, DelayedCallOfZeroRunsNextFrameAndKillCancelsIt) {
  int ran = 0, cancelled = 0;
  Tweens::DelayedCall(0, [&] { ++ran; });
  Tween later = Tweens::DelayedCall(0.2f, [&] { ++cancelled; });
  // A delay of zero still waits for the next frame; the callback must not run inside DelayedCall
  // itself.
  EXPECT_EQ(ran, 0);
  Frames(1);
  EXPECT_EQ(ran, 1);
  later.Kill();
  Seconds(1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(ran, 1);
}

TEST_F(TweenTest, KillAndCompleteByTargetReachOnlyThatTargetsTweens) {
  GameObject* b = GameObject::Create("b");
  Holder* holder = b->AddComponent<Holder>();
  int completes = 0, kills = 0;
  // The two callbacks count into shared totals, so a plain kill must show up in kills and leave
  // completes at 0.
  Tween move = Tweens::LocalMoveX(tr, 1, 1).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  Tween scale = Tweens::Scale(tr, 2.0f, 1).OnKill([&] { ++kills; });
  Tween size = Tweens::To(holder, &holder->size, 3.0f, 1).OnComplete([&] { ++completes; });
  Frames(10);
  const float x = X();
  EXPECT_EQ(Tweens::TweensOf(tr), 2);
  EXPECT_EQ(Tweens::KillTarget(tr), 2);  // a transform's tweens are filed under its object
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(scale.IsActive());
  EXPECT_EQ(kills, 2);
  EXPECT_EQ(completes, 0);
  Frames(10);
  // Ten more frames without movement show that the kill froze the object where it was, neither
  // finishing the move nor undoing it.
  EXPECT_EQ(X(), x);
  EXPECT_TRUE(size.IsActive());
  EXPECT_EQ(Tweens::TweensOf(holder), 1);

  // The size tween belongs to another object's component, so the kill above left it alone.
  // Completing it writes the end value and runs OnComplete at once, without a frame in between.
  EXPECT_EQ(Tweens::CompleteTarget(holder), 1);
  EXPECT_EQ(holder->size, 3);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(size.IsActive());
  EXPECT_EQ(Tweens::TweensOf(holder), 0);
}

TEST_F(TweenTest, KillTargetWithCompleteSendsEachToItsEnd) {
  Tweens::LocalMoveX(tr, 4, 1);
  // With a delay of 1 s this tween is still waiting after five frames, which checks that
  // completing also takes a tween to its end before it has started.
  Tweens::Scale(tr, 3.0f, 2).SetDelay(1);
  Frames(5);
  EXPECT_EQ(Tweens::KillTarget(obj, true), 2);
  EXPECT_EQ(X(), 4);
  EXPECT_EQ(tr->localScale(), Vector3(3, 3, 3));
  EXPECT_EQ(Tweens::TweensOf(obj), 0);
}

TEST_F(TweenTest, KillFromInsideItsOwnCallbackStopsItAtOnce) {
  int updates = 0, completes = 0, kills = 0;
  // Declared empty first so that the callback can capture it by reference. Callbacks run from the
  // next frame on, when t already holds the tween.
  Tween t;
  t = Tweens::LocalMoveX(tr, 1, 1)
          .OnUpdate([&] {
            if (++updates == 3) t.Kill();
          })
          .OnComplete([&] { ++completes; })
          .OnKill([&] { ++kills; });
  Frames(120);
  // The third update kills the tween, so there is no fourth, although 120 frames are twice the
  // tween's length.
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(kills, 1);

  // A handle kept inside the tween's own callback must not keep it alive once it ended (the
  // sanitizer build reports the leak otherwise).
  Tween self = Tweens::LocalMoveY(tr, 1, 0.1f);
  // The callback holds its own copy of the handle, so tween and callback refer to each other until
  // the tween ends and lets go. IsComplete is already true inside OnComplete, which adds 10 to the
  // one kill counted above: 11.
  self.OnComplete([self, &kills] { kills += self.IsComplete() ? 10 : 0; });
  Seconds(0.2);
  EXPECT_EQ(kills, 11);
}

TEST_F(TweenTest, CompleteFromInsideOnUpdateEndsTheTweenOnceAtItsEnd) {
  int completes = 0, kills = 0;
  Tween t;
  // Complete is called from within the tween's own step. The counts of 1 below check that the
  // nested call and the step around it do not both run the ending.
  t = Tweens::LocalMoveX(tr, 1, 1).OnUpdate([&] { t.Complete(); }).OnComplete([&] { ++completes; });
  t.OnKill([&] { ++kills; });
  Frames(3);
  EXPECT_EQ(X(), 1);
  EXPECT_EQ(completes, 1);
  // OnKill also runs when a tween ends by completing, not only when it is killed.
  EXPECT_EQ(kills, 1);
}

TEST_F(TweenTest, ACallbackMayKillOtherTweensByTargetMidPass) {
  GameObject* b = GameObject::Create("b");
  int bUpdates = 0;
  // a ends first and kills every tween of b, including one made after a in the same pass.
  Tweens::LocalMoveX(tr, 1, 0.1f).OnComplete([&] { Tweens::KillTarget(b); });
  Tween bt = Tweens::LocalMoveX(&b->transform(), 1, 1).OnUpdate([&] { ++bUpdates; });
  Frames(6);
  // The count is read here, not fixed in advance: what matters is that it stops growing after the
  // kill in frame 6 (0.1 s).
  const int seen = bUpdates;
  EXPECT_FALSE(bt.IsActive());
  Frames(10);
  EXPECT_EQ(bUpdates, seen);
}

TEST_F(TweenTest, TargetDestroyedMidTweenEndsQuietly) {
  int completes = 0, kills = 0;
  Tween t = Tweens::LocalMoveX(tr, 1, 1).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  Frames(10);
  GameObject::Destroy(obj);
  Frames(2);
  EXPECT_FALSE(t.IsActive());
  // A tween whose target is gone is inactive but not complete: OnKill runs once, OnComplete is
  // skipped and nothing is logged.
  EXPECT_FALSE(t.IsComplete());
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(kills, 1);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
  EXPECT_EQ(log_.Count(LogLevel::Warning), 0u);
}

TEST_F(TweenTest, TargetOfAGenericTweenDiesDuringItsDelay) {
  GameObject* b = GameObject::Create("b");
  Holder* holder = b->AddComponent<Holder>();
  int completes = 0;
  // The getter and setter keep a raw pointer to holder. The first argument ties the tween to that
  // component, so it must end without calling either of them once the component is gone.
  Tween t = Tweens::Fade(
                holder, [holder] { return holder->color; }, [holder](const Color& c) { holder->color = c; }, 0, 1)
                .SetDelay(1)
                .OnComplete([&] { ++completes; });
  Frames(5);
  GameObject::Destroy(b);
  // Three seconds outlast the 1 s delay and the 1 s fade together, so a tween that had missed the
  // loss of its target would have started and completed by now.
  Seconds(3);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(completes, 0);
}

// The tween is taken by value so that the routine keeps its own handle across the wait. trace and
// clock are references and must outlive the routine.
Routine AwaitTween(Tween t, std::vector<std::string>& trace, const Clock& clock) {
  trace.push_back("waiting");
  co_await WaitTween(t);
  trace.push_back(t.IsComplete() ? "complete@" + std::to_string(clock.frameCount()) : "killed");
}

TEST_F(TweenTest, ARoutineAwaitsATweenAndGoesOnInTheFrameItEnds) {
  Host* host = obj->AddComponent<Host>();
  std::vector<std::string> trace;
  Tween t = Tweens::LocalMoveX(tr, 1, 0.5f);
  // The end is expected relative to this frame: 0.5 s are 30 frames, so the routine still waits
  // after 29 and goes on in frame start + 30.
  const int64_t start = clock().frameCount();
  host->StartRoutine(AwaitTween(t, trace, clock()));
  Frames(29);
  EXPECT_EQ(trace, std::vector<std::string>{"waiting"});
  Frames(1);
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[1], "complete@" + std::to_string(start + 30));

  // A killed tween releases its waiter too; an ended one does not wait at all.
  std::vector<std::string> second;
  // Five seconds are far longer than the few frames run here, so only the kill can release the
  // waiter.
  Tween u = Tweens::LocalMoveX(tr, 0, 5);
  host->StartRoutine(AwaitTween(u, second, clock()));
  Frames(3);
  u.Kill();
  Frames(1);
  EXPECT_EQ(second, (std::vector<std::string>{"waiting", "killed"}));
  std::vector<std::string> third;
  host->StartRoutine(AwaitTween(u, third, clock()));
  // Checked without running a frame: StartRoutine runs the body at once, and waiting for an ended
  // tween does not suspend it.
  EXPECT_EQ(third, (std::vector<std::string>{"waiting", "killed"}));
}

TEST_F(TweenTest, FromJumpsToTheGivenValueAndRunsBackToTheCurrentOne) {
  tr->SetLocalPosition({1, 0, 0});
  Tweens::LocalMoveX(tr, 5, 1).SetEase(Ease::Linear).From();
  // From takes effect immediately, without waiting for the first step. The run back from 5 to 1
  // then passes 3 at half time.
  EXPECT_EQ(X(), 5);
  Frames(30);
  EXPECT_NEAR(X(), 3, 1e-3f);
  Frames(30);
  EXPECT_EQ(X(), 1);

  Tweens::LocalMoveX(tr, 2, 1).SetEase(Ease::Linear).From(/*relative=*/true);
  // With relative set, the value is an offset from the current one: the jump goes to 1 + 2 = 3,
  // and the tween returns to 1.
  EXPECT_EQ(X(), 3);
  Seconds(1);
  EXPECT_EQ(X(), 1);
}

TEST_F(TweenTest, RelativeEndIsAnOffsetFromTheStart) {
  tr->SetLocalPosition({1, 0, 0});
  Tweens::LocalMoveX(tr, 2, 1).SetRelative();
  Seconds(1);
  // 1 + 2 = 3; taken as an absolute end value, the 2 would have stopped the move at 2.
  EXPECT_EQ(X(), 3);
}

TEST_F(TweenTest, RotationTakesTheShortWayOrGoesBeyond360) {
  tr->SetLocalEulerAngles({0, 0, 10});
  Tweens::LocalRotate(tr, {0, 0, 350}, 1, RotateMode::Fast).SetEase(Ease::Linear);
  Frames(30);
  const float z = tr->localEulerAngles().z;
  // From 10 to 350 the short way is 20 degrees backwards, so the middle is 0. Rounding may leave
  // it just below 360, hence the two ranges.
  EXPECT_TRUE(z < 0.01f || z > 359.99f) << z;  // through 0, not through 180
  Frames(30);

  tr->SetLocalEulerAngles({0, 0, 0});
  // Start and end are the same orientation, so a shortest-way turn would not move at all. Here the
  // full turn is made: a quarter of it is -90, read back as 270, and half is 180.
  Tweens::LocalRotate(tr, {0, 0, -360}, 1, RotateMode::FastBeyond360).SetEase(Ease::Linear);
  Frames(15);
  EXPECT_NEAR(tr->localEulerAngles().z, 270, 0.05f);
  Frames(15);
  EXPECT_NEAR(tr->localEulerAngles().z, 180, 0.05f);
}

TEST_F(TweenTest, ShakeIsReproducibleWithASeedStaysWithinItsStrengthAndReturnsHome) {
  auto run = [&](uint64_t seed) {
    // Seeded anew before every shake, so that two runs with the same seed draw the same random
    // numbers.
    TweenManager::Get().SetRandomSeed(seed);
    tr->SetLocalPosition({2, 3, 0});
    Tweens::ShakePosition(tr, 0.5f, 0.4f);
    std::vector<Vector3> path;
    // 30 frames are exactly the 0.5 s of the shake, so the last recorded point is the one after it
    // has ended.
    for (int i = 0; i < 30; ++i) {
      Frames(1);
      path.push_back(tr->localPosition());
    }
    return path;
  };
  const auto a = run(7), b = run(7), c = run(8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  bool moved = false;
  for (const Vector3& p : a) {
    EXPECT_LE(Vector3::Distance(p, {2, 3, 0}), 0.4f * 1.0001f);
    EXPECT_EQ(p.z, 0);
    // Guards against a shake that never moves, which would pass the distance limit too.
    moved = moved || Vector3::Distance(p, {2, 3, 0}) > 0.05f;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(a.back(), Vector3(2, 3, 0));
}

TEST_F(TweenTest, GenericValuesFieldsAndAlphaOfAColour) {
  Holder* holder = obj->AddComponent<Holder>();
  Tweens::To(holder, &holder->size, 2.0f, 1).SetEase(Ease::Linear);
  Tweens::Fade(
      holder, [holder] { return holder->color; }, [holder](const Color& c) { holder->color = c; }, 0, 1)
      .SetEase(Ease::Linear);
  // Starts outside the range 10 to 20, so a setter that is never called cannot pass the check.
  float seen = -1;
  Tweens::Virtual(10, 20, 1, [&](float v) { seen = v; }).SetEase(Ease::Linear);
  Frames(30);
  EXPECT_NEAR(holder->size, 3.5f, 1e-3f);
  EXPECT_NEAR(holder->color.a, 0.5f, 1e-3f);
  EXPECT_EQ(holder->color.g, 0.5f);  // the other channels are kept
  EXPECT_NEAR(seen, 15, 1e-3f);
}

TEST_F(TweenTest, PausedTweensHoldTheirPlace) {
  Tween t = Tweens::LocalMoveX(tr, 1, 1).SetEase(Ease::Linear);
  Frames(15);
  t.Pause();
  // Longer than the 45 frames the tween has left, so it would have ended had the pause not held
  // it.
  Frames(60);
  EXPECT_NEAR(X(), 0.25f, 1e-3f);
  t.Play();
  Frames(15);
  EXPECT_NEAR(X(), 0.5f, 1e-3f);
}

TEST_F(TweenTest, MissingTransformLogsOnceAndGivesAnEmptyTweenThatIgnoresEverything) {
  Tween t = Tweens::LocalMoveX(nullptr, 1, 1);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "[Tween] LocalMoveX: no transform given"));
  EXPECT_FALSE(t.valid());
  // Each setter has to hand back a usable tween even when the handle is empty, or the chain would
  // break partway.
  t.SetEase(Ease::InCubic).SetDelay(1).OnComplete([] {}).Kill(true);
  t.Complete();
  EXPECT_FALSE(t.IsActive());
  Frames(2);
}

TEST_F(TweenTest, SettingsAfterTheFirstStepAreRefusedWithAWarning) {
  Tween t = Tweens::LocalMoveX(tr, 1, 1).SetEase(Ease::Linear);
  Frames(1);
  t.SetEase(Ease::InCubic);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "SetEase ignored"));
  Frames(29);
  // The linear ease is still in force: InCubic would give 0.5^3 = 0.125 here.
  EXPECT_NEAR(X(), 0.5f, 1e-3f);
}

}  // namespace
