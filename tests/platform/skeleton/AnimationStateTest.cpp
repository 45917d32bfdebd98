// Track 0: looping against stopping at the end, completion events, jumps in track time,
// speeds, and what a replaced animation leaves behind.
#include <gtest/gtest.h>

#include "platform/skeleton/AnimationState.h"
#include "platform/skeleton/Skeleton.h"
#include "platform/skeleton/SkeletonError.h"
#include "platform/skeleton/TestSkeletons.h"

using namespace engine;

namespace {

// The move animation takes root x from 0 to 4 in 2 s, so the expected x is twice the animation
// time.
class AnimationStateTest : public testing::Test {
 protected:
  // Declared before the skeleton and the state because members are initialised in this order and
  // both are built from it.
  std::shared_ptr<SkeletonData> data_ = testing_support::ArmSkeleton();
  Skeleton skeleton_{data_};
  AnimationState state_{data_};

  // Update only advances time; the bones change in Apply. So the pose has to be applied before x
  // is read.
  float RootX() {
    state_.Apply(skeleton_);
    return skeleton_.FindBone("root")->x;
  }
};

TEST_F(AnimationStateTest, NonLoopingHoldsTheLastPoseAndCompletesOnce) {
  auto entry = state_.SetAnimation(0, "move", false);
  int completes = 0;
  entry->Complete = [&](TrackEntry&) { ++completes; };
  state_.Update(1.5f);
  EXPECT_FLOAT_EQ(RootX(), 3);
  EXPECT_EQ(completes, 0);
  // The time is now 2.5 s, past the end at 2 s, so the pose stays at x 4 instead of running on to
  // 5.
  state_.Update(1.0f);
  EXPECT_FLOAT_EQ(RootX(), 4);
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(entry->IsComplete());
  state_.Update(5.0f);
  EXPECT_FLOAT_EQ(RootX(), 4) << "stays on the last pose";
  EXPECT_EQ(completes, 1);
}

TEST_F(AnimationStateTest, LoopingWrapsAndCompletesEachLap) {
  auto entry = state_.SetAnimation(0, "move", true);
  int completes = 0;
  entry->Complete = [&](TrackEntry&) { ++completes; };
  state_.Update(1.5f);
  EXPECT_EQ(completes, 0);
  state_.Update(1.0f);  // 2.5 s: one lap done, half a second into the next
  EXPECT_FLOAT_EQ(RootX(), 1);
  EXPECT_EQ(completes, 1);
  // At 4.5 s two laps of 2 s are done and 0.5 s remains, which gives x 1 again and a second
  // completion.
  state_.Update(2.0f);
  EXPECT_FLOAT_EQ(RootX(), 1);
  EXPECT_EQ(completes, 2);
}

TEST_F(AnimationStateTest, JumpingTrackTimeToTheEndShowsTheLastPoseAndCompletesNextUpdate) {
  auto entry = state_.SetAnimation(0, "move", false);
  int completes = 0;
  entry->Complete = [&](TrackEntry&) { ++completes; };
  // Writing the time moves the pose on the next Apply but raises no event by itself; Complete
  // waits for an Update, and one of zero seconds is enough.
  entry->trackTime = entry->animationEnd;
  EXPECT_FLOAT_EQ(entry->animationEnd, 2);
  EXPECT_FLOAT_EQ(RootX(), 4) << "no time has to pass";
  state_.Update(0);
  EXPECT_EQ(completes, 1);
}

TEST_F(AnimationStateTest, EntryAndStateSpeedsMultiply) {
  auto entry = state_.SetAnimation(0, "move", false);
  entry->timeScale = 2;
  state_.timeScale = 0.25f;
  // One second times 0.25 for the state and 2 for the entry gives 0.5 s of track time, so x is 1.
  state_.Update(1);
  EXPECT_FLOAT_EQ(entry->trackTime, 0.5f);
  EXPECT_FLOAT_EQ(RootX(), 1);
}

// Four kinds of bad start are refused: an unknown name, a track other than 0, a null animation and
// one from other data. The check comes before any change, so the playing entry is still the same
// object afterwards.
TEST_F(AnimationStateTest, RefusedStartsThrowAndKeepTheCurrentEntry) {
  auto playing = state_.SetAnimation(0, "move", true);
  auto other = testing_support::ArmSkeleton("other.json");
  EXPECT_THROW(state_.SetAnimation(0, "dance", true), SkeletonError);
  EXPECT_THROW(state_.SetAnimation(1, "move", true), SkeletonError);
  // The cast selects the overload that takes an animation pointer.
  EXPECT_THROW(state_.SetAnimation(0, static_cast<const Animation*>(nullptr), true), SkeletonError);
  EXPECT_THROW(state_.SetAnimation(0, other->FindAnimation("move"), true), SkeletonError)
      << "another data's animation indexes other bones";
  // EXPECT_THROW discards the exception, so the start is repeated here to check its text.
  try {
    state_.SetAnimation(0, "dance", true);
  } catch (const SkeletonError& e) {
    EXPECT_STREQ(e.what(), "Animation not found: dance");
  }
  EXPECT_EQ(state_.GetCurrent(0), playing);
}

TEST_F(AnimationStateTest, ReplacingPutsBackOnlyWhatTheOldAnimationKeyed) {
  state_.SetAnimation(0, "blink", false)->trackTime = 0.75f;  // hand shows nothing, grey
  state_.Apply(skeleton_);
  EXPECT_EQ(skeleton_.FindSlot("hand")->attachment, nullptr);
  // An empty name takes the attachment off the slot.
  skeleton_.SetAttachment("body", "");  // a slot change of the game, not keyed by blink

  state_.SetAnimation(0, "move", false);
  state_.Apply(skeleton_);
  ASSERT_NE(skeleton_.FindSlot("hand")->attachment, nullptr) << "blink's keys undone";
  EXPECT_EQ(skeleton_.FindSlot("hand")->attachment->name, "dot");
  EXPECT_EQ(skeleton_.FindSlot("hand")->color, Color(1, 0, 0, 1));
  EXPECT_EQ(skeleton_.FindSlot("body")->attachment, nullptr) << "the game's change stays";

  // Neither animation after blink keys the hand, so what blink left there is undone by the change
  // of animation itself.
  state_.SetAnimation(0, "turn", false);
  state_.Update(0.5f);
  state_.Apply(skeleton_);
  EXPECT_FLOAT_EQ(skeleton_.FindBone("root")->x, 0) << "bones not keyed rest at the setup pose";
  EXPECT_FLOAT_EQ(skeleton_.FindBone("arm")->rotation, 180);
}

// Fault: the character's idle blink keys its pupils back to the setup picture, so blue lenses
// a step had put on turned brown again at the first blink.
TEST_F(AnimationStateTest, AKeyBackToTheSetupLookShowsTheLookTheGameGaveTheSlot) {
  // The wink animation is inserted in front of the first "move" in the text. The 6 is the length
  // of that word with its quotes, and the inserted text ends with the same word, so the move
  // animation stays intact.
  std::string json = testing_support::kArmSkeleton;
  const std::string wink = R"("wink": { "duration": 1, "slots": { "hand": { "attachment": [
      { "time": 0, "name": "dot" }, { "time": 0.25, "name": null }, { "time": 0.5, "name": "dot" } ] } } },
    "move")";
  json.replace(json.find("\"move\""), 6, wink);
  auto data = SkeletonData::Parse(json, "wink.json");
  Skeleton skeleton(data);
  AnimationState state(data);
  skeleton.SetAttachment("hand", "star");  // the game's change
  state.SetAnimation(0, "wink", true);
  // Takes a step, not a point in time: the steps 0.1, 0.25 and 0.25 reach 0.1, 0.35 and 0.6 s, one
  // inside each stretch between wink's keys.
  const auto shown = [&](float seconds) {
    state.Update(seconds);
    state.Apply(skeleton);
    const Attachment* a = skeleton.FindSlot("hand")->attachment;
    return a ? a->name : std::string("nothing");
  };
  EXPECT_EQ(shown(0.1f), "star");
  EXPECT_EQ(shown(0.25f), "nothing") << "the blink itself still shows";
  EXPECT_EQ(shown(0.25f), "star") << "back to the game's look, not the file's";
  // Move does not key the hand, so the star seen next comes from undoing wink, not from a key.
  state.SetAnimation(0, "move", false);
  EXPECT_EQ(shown(0.1f), "star") << "a replaced animation also hands the slot back to its own look";
  // This reset drops the look the game gave the slot, which is what tells it apart from the reset
  // done when an animation is replaced.
  skeleton.SetSlotsToSetupPose();
  EXPECT_EQ(skeleton.FindSlot("hand")->attachment->name, "dot") << "the setup pose is the file's";
}

// The callback replaces the current entry in the middle of Update, so Update must cope with its
// track changing under it. The new entry starts at 0 and gets none of the step that ended the old
// one.
TEST_F(AnimationStateTest, CompleteCallbackMayStartTheNextAnimation) {
  auto first = state_.SetAnimation(0, "turn", false);
  first->Complete = [&](TrackEntry&) { state_.SetAnimation(0, "move", true); };
  state_.Update(1.0f);
  ASSERT_NE(state_.GetCurrent(0), nullptr);
  EXPECT_EQ(state_.GetCurrent(0)->animation()->name, "move");
  EXPECT_FLOAT_EQ(state_.GetCurrent(0)->trackTime, 0);
}

}  // namespace
