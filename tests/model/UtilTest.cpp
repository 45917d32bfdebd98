// Starting animations and reading durations through Util: the three start forms, skipping to
// the last pose, references made for another skeleton, and failures that only log.
#include <gtest/gtest.h>

#include "model/Util.h"
#include "platform/scene/GameObject.h"
#include "platform/skeleton/Animation.h"
#include "platform/skeleton/AnimationReference.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonGraphic.h"
#include "platform/skeleton/TestSkeletons.h"
#include "support/EngineFixture.h"

using namespace engine;
using lumora::Util;

namespace {

// Sets up three skeletons with different animations. The arm has an easily calculated motion for
// checking poses, and the girl and the bottle share the name "idle" but not "action", which the
// tests with foreign references depend on.
class UtilTest : public testing_support::EngineTest {
 protected:
  // Builds a component of either skeleton kind. The object stays inactive while its asset and
  // starting animation are set, so it wakes with both in place, and an empty starting name leaves
  // the track free.
  template <class T>
  T* Make(const std::string& asset, const std::string& startWith) {
    GameObject* go = GameObject::Create(asset);
    go->SetActive(false);
    auto* c = go->AddComponent<T>();
    c->skeletonDataAsset = engine().Service<SkeletonAssets>().Get(asset);
    c->startingAnimation = startWith;
    go->SetActive(true);
    return c;
  }
  void SetUp() override {
    // Must come before the arm is made, because Make fetches the asset by this name.
    engine().Service<SkeletonAssets>().Add("arm", testing_support::ArmSkeleton());
    arm_ = Make<SkeletonAnimation>("arm", "");
    girl_ = Make<SkeletonAnimation>("girl", "idle");
    bottle_ = Make<SkeletonAnimation>("spray_bottle", "idle");
    ASSERT_NE(girl_->AnimationState(), nullptr);
    ASSERT_NE(bottle_->AnimationState(), nullptr);
  }
  // The shared pointer keeps an entry alive, so a test can hold one and later check that the track
  // still has the same one.
  static std::shared_ptr<TrackEntry> Current(SkeletonComponent* c) { return c->AnimationState()->GetCurrent(0); }
  // An empty track gives an empty string, so a comparison with an expected name fails cleanly and
  // nothing null is read.
  static std::string Playing(SkeletonComponent* c) { return Current(c) ? Current(c)->animation()->name : ""; }

  // Reads the bone itself and not the track, which shows whether a pose has really been applied.
  float RootX() const { return arm_->Skeleton()->FindBone("root")->x; }

  SkeletonAnimation* arm_ = nullptr;  // "move" takes its root from x 0 to 4 in 2 s
  SkeletonAnimation* girl_ = nullptr;
  SkeletonAnimation* bottle_ = nullptr;
};

// One combination of loop and skip, with the state that the new track entry must have.
struct SkipCase {
  bool isLoop, isSkip;
  bool atEnd;            // the entry starts at its end
  float entryTimeScale;  // the skip entry keeps the default speed
};

// Runs each SkipCase on the same three skeletons.
class UtilSkipTest : public UtilTest, public testing::WithParamInterface<SkipCase> {};

// The speed passed is always 0.5, so an entry at speed 1 shows that the skip path ignored it. The
// pose is checked before a frame runs and again after six.
TEST_P(UtilSkipTest, ByNameSkipsToTheLastPoseAtOnceOnlyWhenNotLooping) {
  const SkipCase c = GetParam();
  Util::DisplaySpineAnim("move", arm_, c.isLoop, 0.5f, c.isSkip);
  auto entry = Current(arm_);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->animation()->name, "move");
  EXPECT_EQ(entry->loop, c.isLoop);
  EXPECT_FLOAT_EQ(entry->timeScale, c.entryTimeScale);
  EXPECT_FLOAT_EQ(entry->trackTime, c.atEnd ? entry->animationEnd : 0.0f);
  EXPECT_FLOAT_EQ(RootX(), c.atEnd ? 4.0f : 0.0f) << "a skip shows the last pose before any frame";
  // The root covers 4 units in 2 s, so 0.05 s of animation time moves it by 0.1. A skipped entry
  // must stay at 4.
  Frames(6);  // 0.1 s at half speed moves the root by 0.1
  EXPECT_NEAR(RootX(), c.atEnd ? 4.0f : 0.1f, 1e-4);
  EXPECT_TRUE(log_.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(LoopAndSkip, UtilSkipTest,
                         testing::Values(SkipCase{false, false, false, 0.5f},  // plays once from the start
                                         SkipCase{false, true, true, 1.0f},    // jumps to its end at once
                                         SkipCase{true, true, false, 0.5f},    // looping: nothing skipped
                                         SkipCase{true, false, false, 0.5f}));

TEST_F(UtilTest, ReferenceOfTheSameAssetPlaysItsAnimationAndHonoursSkip) {
  auto sad = AnimationReference::Make("girl", "sad");
  Util::DisplaySpineAnim(sad.get(), girl_, false, 2, false);
  // Compares the animation objects, so the reference's own animation must be played and not merely
  // one of the same name.
  EXPECT_EQ(Current(girl_)->animation(), sad->Animation());
  EXPECT_FLOAT_EQ(Current(girl_)->timeScale, 2);
  EXPECT_FALSE(Current(girl_)->loop);

  Util::DisplaySpineAnim(sad.get(), girl_, false, 2, true);
  // With skip the entry starts at the animation's duration and the speed of 2 is dropped, as in
  // the form that takes a name.
  EXPECT_FLOAT_EQ(Current(girl_)->trackTime, sad->duration());
  EXPECT_FLOAT_EQ(Current(girl_)->timeScale, 1);
  EXPECT_TRUE(log_.Entries().empty());
}

// A reference made for another skeleton supplies only its name, and the girl's own data supplies
// the animation. Both have an "idle", so the object is compared to tell them apart.
TEST_F(UtilTest, ReferenceOfAnotherAssetIsLookedUpByItsNameAndIgnoresSkip) {
  auto bottleIdle = AnimationReference::Make("spray_bottle", "idle");
  // Starts something else first. The girl already plays "idle", so without this the lookup could
  // do nothing and still seem to work.
  Util::DisplaySpineAnim("happy", girl_, false);
  Util::DisplaySpineAnim(bottleIdle.get(), girl_, false, 0.5f, true);
  auto entry = Current(girl_);
  EXPECT_EQ(entry->animation(), girl_->skeletonDataAsset->FindAnimation("idle")) << "the girl's own idle";
  EXPECT_FLOAT_EQ(entry->timeScale, 0.5f);
  EXPECT_FLOAT_EQ(entry->trackTime, 0) << "isSkip is not read on this path";

  // Looked up by the reference's own name, not the animation's.
  AnimationReference renamed(bottle_->skeletonDataAsset, "action", "happy");
  Util::DisplaySpineAnim(&renamed, girl_, true);
  EXPECT_EQ(Playing(girl_), "happy");
  EXPECT_TRUE(Current(girl_)->loop);
  EXPECT_TRUE(log_.Entries().empty());
}

// The bottle has "action" and the girl does not, so the lookup by name fails. The same entry must
// remain on the track, neither restarted nor replaced.
TEST_F(UtilTest, ReferenceTheOtherSkeletonLacksLogsOnceTaggedAndChangesNothing) {
  Util::DisplaySpineAnim("happy", girl_, true);
  auto before = Current(girl_);
  auto action = AnimationReference::Make("spray_bottle", "action");
  Util::DisplaySpineAnim(action.get(), girl_, false);
  ASSERT_EQ(log_.Entries().size(), 1u);
  EXPECT_EQ(log_.Entries()[0].text, "[SPINE] Animation not found: action");
  EXPECT_EQ(Current(girl_), before);
  // Lets a few frames pass in case a change had been queued for later.
  Frames(3);
  EXPECT_EQ(Playing(girl_), "happy");
}

TEST_F(UtilTest, MissingThingsAreLoggedNeverThrown) {
  auto sad = AnimationReference::Make("girl", "sad");
  auto fly = AnimationReference::Make("girl", "fly");
  // The cast selects the overload that takes a reference, so this tests a missing reference and
  // not a missing name.
  Util::DisplaySpineAnim(static_cast<const AnimationReference*>(nullptr), girl_, false);
  Util::DisplaySpineAnim(sad.get(), static_cast<SkeletonAnimation*>(nullptr), false);
  Util::DisplaySpineAnim(fly.get(), girl_, false);
  // A missing reference, a missing skeleton and an unknown animation each log one tagged line, and
  // none of them disturbs what the girl is playing.
  EXPECT_EQ(log_.Count(LogLevel::Error, "[SPINE] "), 3u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "[SPINE] Animation not found: fly"));
  EXPECT_EQ(Playing(girl_), "idle");

  log_.Clear();
  Util::DisplaySpineAnim("dance", girl_, false);
  Util::DisplaySpineAnim("happy", static_cast<SkeletonAnimation*>(nullptr), false);
  // This component never gets an asset. The call must report that by the object's name and not
  // fail on the absent data.
  auto* bare = GameObject::Create("bare")->AddComponent<SkeletonAnimation>();
  Util::DisplaySpineAnim("happy", bare, false);
  ASSERT_EQ(log_.Entries().size(), 3u);
  EXPECT_EQ(log_.Entries()[0].text, "Animation not found: dance") << "the by-name form logs the bare text";
  EXPECT_EQ(log_.Count(LogLevel::Error, "[SPINE]"), 0u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "\"bare\" has no skeleton data"));
  EXPECT_EQ(Playing(girl_), "idle");
}

// The call for this component takes no skip argument. Loop and speed apply as usual, and an
// unknown name leaves the running animation alone.
TEST_F(UtilTest, UserInterfaceSkeletonPlaysByNameWithoutSkip) {
  auto* badge = Make<SkeletonGraphic>("girl", "");
  Util::DisplaySpineAnim("happy", badge, true, 1.5f);
  ASSERT_NE(Current(badge), nullptr);
  EXPECT_EQ(Playing(badge), "happy");
  EXPECT_TRUE(Current(badge)->loop);
  EXPECT_FLOAT_EQ(Current(badge)->timeScale, 1.5f);
  Util::DisplaySpineAnim("dance", badge, false);
  EXPECT_EQ(log_.Count(LogLevel::Error, "Animation not found: dance"), 1u);
  EXPECT_EQ(Playing(badge), "happy");
}

// Covers both component kinds. Zero is the answer for every failure, so only the log tells a
// failed lookup from an animation of no length.
TEST_F(UtilTest, DurationIsTheAnimationsOrZeroWithOneLogPerFailedCall) {
  auto* badge = Make<SkeletonGraphic>("girl", "");
  const float happy = girl_->skeletonDataAsset->FindAnimation("happy")->duration;
  EXPECT_GT(happy, 0);
  EXPECT_FLOAT_EQ(Util::GetSpineAnimDuration("happy", girl_), happy);
  EXPECT_FLOAT_EQ(Util::GetSpineAnimDuration("happy", badge), happy);
  EXPECT_TRUE(log_.Entries().empty());

  EXPECT_FLOAT_EQ(Util::GetSpineAnimDuration("fly", girl_), 0);
  EXPECT_EQ(log_.Count(LogLevel::Error, "Animation not found: fly"), 1u);
  EXPECT_FLOAT_EQ(Util::GetSpineAnimDuration("fly", badge), 0);
  // The count goes from 1 to 2: the same missing name is logged again on every call and not just
  // the first time.
  EXPECT_EQ(log_.Count(LogLevel::Error, "Animation not found: fly"), 2u);
  EXPECT_FLOAT_EQ(Util::GetSpineAnimDuration("happy", static_cast<SkeletonAnimation*>(nullptr)), 0);
  EXPECT_EQ(log_.Entries().size(), 3u);
}

}  // namespace
