// Sequences: one timeline whose items hand leftover time on, placement by Append, Join and
// Insert, callbacks, nesting, loops, and completing or killing from inside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/tween/Tweens.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Two objects moved along x give each test two independent values to read. The members are set up
// in the order they are declared, so each object must stay above the transform pointer taken from
// it; the base class is built before them.
class SequenceTest : public testing_support::EngineTest {
 protected:
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  Transform* ta = &a->transform();
  Transform* tb = &b->transform();
  float Ax() const { return ta->localPosition().x; }
  float Bx() const { return tb->localPosition().x; }
  // Linear replaces the default ease, so the position is simply the elapsed share of the duration
  // and can be worked out by hand.
  Tween MoveA(float to, float d) { return Tweens::LocalMoveX(ta, to, d).SetEase(Ease::Linear); }
  Tween MoveB(float to, float d) { return Tweens::LocalMoveX(tb, to, d).SetEase(Ease::Linear); }
};

TEST_F(SequenceTest, AnItemThatEndsMidStepHandsTheRestOfTheStepToTheNext) {
  std::vector<std::string> trace;
  Sequence s = Tweens::NewSequence();
  s.Append(MoveA(1, 0.1f).OnComplete([&] { trace.push_back("a done"); })).Append(MoveB(1, 0.1f).OnStart([&] {
    trace.push_back("b start");
  }));
  engine().Step(0.15);  // one long frame: a ends after 0.1 s, b gets the other 0.05 s
  EXPECT_EQ(Ax(), 1);
  EXPECT_NEAR(Bx(), 0.5f, 1e-4f);
  EXPECT_EQ(trace, (std::vector<std::string>{"a done", "b start"}));
  engine().Step(0.05);
  EXPECT_EQ(Bx(), 1);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, JoinInsertIntervalAndCallbacksLandWhereTheySay) {
  std::vector<std::string> trace;
  Sequence s = Tweens::NewSequence();
  s.Append(MoveA(1, 0.5f))
      .Join(MoveB(1, 0.25f))  // alongside a, from 0
      .AppendInterval(0.25f)  // 0.5 .. 0.75
      .AppendCallback([&] { trace.push_back("at 0.75"); })
      .Insert(0.25f, Tweens::Scale(ta, 2.0f, 0.25f).SetEase(Ease::Linear))
      .InsertCallback(0.1f, [&] { trace.push_back("at 0.1"); });
  // The items end at 0.5 (a), 0.25 (b), 0.75 (the interval) and 0.5 (the scale). The latest end
  // sets the length, and callbacks add none.
  EXPECT_FLOAT_EQ(s.Duration(), 0.75f);
  Frames(15);  // 0.25 s
  EXPECT_NEAR(Ax(), 0.5f, 1e-3f);
  EXPECT_EQ(Bx(), 1);
  // The scale was inserted at 0.25 s, so at this moment it is only about to start.
  EXPECT_NEAR(ta->localScale().x, 1, 1e-3f);
  EXPECT_EQ(trace, std::vector<std::string>{"at 0.1"});
  Frames(15);
  EXPECT_EQ(Ax(), 1);
  EXPECT_NEAR(ta->localScale().x, 2, 1e-4f);
  // This makes 44 frames, about 0.733 s, just short of the callback; the single frame after it
  // reaches 0.75 s.
  Frames(14);
  EXPECT_EQ(trace.size(), 1u);
  Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"at 0.1", "at 0.75"}));
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, AnItemsDelayMovesItAlongTheTimelineAndItStartsFromWhereTheLastLeftIt) {
  Sequence s = Tweens::NewSequence();
  // The delay becomes a gap on the timeline: the first move fills 0 to 0.5 s, nothing moves until
  // 1.0 s, and the second runs to 1.5 s.
  s.Append(MoveA(2, 0.5f)).Append(MoveA(0, 0.5f).SetDelay(0.5f));
  EXPECT_FLOAT_EQ(s.Duration(), 1.5f);
  Frames(45);
  EXPECT_EQ(Ax(), 2);
  Frames(30);
  // After 75 frames, 1.25 s, the second move is halfway. It began at 2, where the first ended, and
  // not at 0, where the object stood when the sequence was built.
  EXPECT_NEAR(Ax(), 1, 1e-3f);
}

TEST_F(SequenceTest, NestedSequencesPlayInsideTheirParent) {
  Sequence inner = Tweens::NewSequence();
  inner.Append(MoveB(1, 0.25f)).Append(MoveB(0, 0.25f));
  Sequence outer = Tweens::NewSequence();
  outer.Append(MoveA(1, 0.5f)).Append(inner).SetDelay(0.5f);
  // 29 frames are about 0.483 s, still inside the outer sequence's delay of 0.5 s.
  Frames(29);
  EXPECT_EQ(Ax(), 0);
  Frames(46);
  EXPECT_EQ(Ax(), 1);
  // 75 frames are 1.25 s, or 0.75 s after the delay: a has finished, and the inner sequence is
  // 0.25 s in, with b at its turning point.
  EXPECT_NEAR(Bx(), 1, 1e-3f);
  Frames(15);
  EXPECT_EQ(Bx(), 0);
  EXPECT_FALSE(outer.IsActive());
  EXPECT_FALSE(inner.IsActive());
}

TEST_F(SequenceTest, RestartLoopsRewindTheItemsAndYoyoPlaysThemBack) {
  int aCompletes = 0;
  Sequence s = Tweens::NewSequence();
  s.Append(MoveA(1, 0.5f).OnComplete([&] { ++aCompletes; })).Append(MoveB(1, 0.5f)).SetLoops(2);
  Frames(75);  // 0.25 s into the second loop
  EXPECT_NEAR(Ax(), 0.5f, 1e-3f);
  // Rewinding for the second loop has put b back at its start, and its turn has not come round
  // again.
  EXPECT_EQ(Bx(), 0);
  EXPECT_EQ(aCompletes, 1);
  Frames(45);
  EXPECT_EQ(aCompletes, 2);
  EXPECT_EQ(Bx(), 1);

  // Both objects go back to 0 first, because a move starts from wherever its target stands.
  ta->SetLocalPosition({});
  tb->SetLocalPosition({});
  Sequence y = Tweens::NewSequence();
  y.Append(MoveA(1, 0.5f)).Append(MoveB(1, 0.5f)).SetLoops(2, LoopType::Yoyo);
  Frames(75);  // 0.25 s back into the second loop: b is on its way back first
  // Played backwards, a comes last, so it still rests at its end value while b is returning.
  EXPECT_EQ(Ax(), 1);
  EXPECT_NEAR(Bx(), 0.5f, 1e-3f);
  Frames(45);
  EXPECT_EQ(Ax(), 0);
  EXPECT_EQ(Bx(), 0);
  EXPECT_FALSE(y.IsActive());
}

TEST_F(SequenceTest, CompleteRunsEverythingLeftInOrderAndKillFromACallbackStopsTheRest) {
  std::vector<std::string> trace;
  Sequence s = Tweens::NewSequence();
  s.Append(MoveA(1, 1))
      .AppendCallback([&] { trace.push_back("one"); })
      .Append(MoveB(1, 1))
      .AppendCallback([&] { trace.push_back("two"); })
      .OnComplete([&] { trace.push_back("done"); });
  Frames(10);
  // Called while the first move is still running: both moves jump to their ends and the callbacks
  // still fire in timeline order.
  s.Complete();
  EXPECT_EQ(Ax(), 1);
  EXPECT_EQ(Bx(), 1);
  EXPECT_EQ(trace, (std::vector<std::string>{"one", "two", "done"}));

  trace.clear();
  ta->SetLocalPosition({});
  tb->SetLocalPosition({});
  Sequence k = Tweens::NewSequence();
  // The callback captures k by reference, so it kills the sequence from within that sequence's own
  // step.
  k.Append(MoveA(1, 0.25f)).AppendCallback([&] {
    trace.push_back("kill");
    k.Kill();
  });
  k.Append(MoveB(1, 0.25f).OnStart([&] { trace.push_back("b"); })).OnKill([&] { trace.push_back("killed"); });
  Seconds(1);
  // OnKill still runs after the kill, but the move appended behind the callback never starts, so
  // no "b" appears.
  EXPECT_EQ(trace, (std::vector<std::string>{"kill", "killed"}));
  EXPECT_EQ(Bx(), 0);
}

TEST_F(SequenceTest, AnItemWhoseTargetDiedIsSkippedWhileTheSequenceGoesOn) {
  bool ended = false;
  Sequence s = Tweens::NewSequence();
  s.Append(MoveB(1, 0.5f)).Append(MoveA(1, 0.5f)).OnComplete([&] { ended = true; });
  Frames(10);
  // b dies during its own move, after 10 of that move's 30 frames, so the sequence has to get past
  // an item already in play.
  GameObject::Destroy(b);
  Seconds(1);
  EXPECT_TRUE(ended);
  EXPECT_EQ(Ax(), 1);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(SequenceTest, KillByTargetReachesASequenceThroughItsOwnTargetOnly) {
  Sequence s = Tweens::NewSequence();
  s.Append(MoveA(1, 1)).SetTarget(b);
  EXPECT_EQ(Tweens::TweensOf(ta), 0);  // the nested move answers to its sequence
  Frames(5);
  // The count is 1 because the sequence itself was given b as its target, although the move inside
  // it acts on a.
  EXPECT_EQ(Tweens::KillTarget(b), 1);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, AStartedTweenCannotJoinASequence) {
  Tween t = MoveA(1, 1);
  // Two frames are enough for the tween to count as started, which is what makes Append refuse it.
  Frames(2);
  Sequence s = Tweens::NewSequence();
  s.Append(t);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "only a fresh tween"));
  EXPECT_FLOAT_EQ(s.Duration(), 0);
  // With the 2 frames before, this makes 60, exactly the tween's one second.
  Frames(58);
  EXPECT_EQ(Ax(), 1);  // it went on playing by itself
}

}  // namespace
