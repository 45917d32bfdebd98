// The draggable tool: following the finger with the press offset, reporting the drop and going
// home, the lock rules, and the fall-in, fly-away and return-home moves with their timings.
#include <gtest/gtest.h>

#include <any>

#include "platform/scene/GameObject.h"
#include "platform/skeleton/Animation.h"
#include "platform/skeleton/AnimationState.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "play/DragDrop.h"
#include "play/PlayFixture.h"

using engine::GameObject;
using engine::Vector3;
using lumora::DragDrop;
using lumora::EventID;
using play_test::BusProbe;
using play_test::ExpectNear;

namespace {

class DragDropTest : public play_test::PlayTest {
 protected:
  // A tool at `home`, started (so its home is recorded).
  DragDrop* MakeTool(Vector3 home = {1, 2, 0}) {
    GameObject* o = Box("Tool", home);
    auto* tool = o->AddComponent<DragDrop>();
    Frames(1);
    return tool;
  }
  Vector3 Pos(DragDrop* tool) { return tool->transform()->position(); }
};

TEST_F(DragDropTest, StartRecordsHomeAndAllowsDragging) {
  DragDrop* tool = MakeTool({1, 2, 3});
  ExpectNear(tool->originPos, {1, 2, 3});
  EXPECT_TRUE(tool->isPlaying);
  EXPECT_FALSE(tool->isDragging);
}

TEST_F(DragDropTest, FollowsFingerWithPressOffsetThenReportsDropAndSnapsHome) {
  DragDrop* tool = MakeTool({1, 2, 0});
  BusProbe drops(EventID::CheckDrag);

  Down({1.25f, 2.125f, 0});  // off the tool's centre: the offset is kept
  Frames(1);
  EXPECT_TRUE(tool->isDragging);
  ExpectNear(tool->mouseDragStartPosition, {1.25f, 2.125f, 0});
  ExpectNear(tool->spriteDragStartPosition, {1, 2, 0});

  Move({3.25f, 0.125f, 0});
  Frames(1);
  ExpectNear(Pos(tool), {3, 0, 0});
  Frames(3);  // held still: stays with the finger
  ExpectNear(Pos(tool), {3, 0, 0});

  tool->alreadyPlaySound = true;
  Up({3.25f, 0.125f, 0});
  Frames(1);
  EXPECT_FALSE(tool->isDragging);
  EXPECT_FALSE(tool->alreadyPlaySound);
  ASSERT_EQ(drops.posts.size(), 1u);
  EXPECT_EQ(std::any_cast<GameObject*>(drops.posts[0]), tool->gameObject());
  ExpectNear(Pos(tool), {3, 0, 0});  // reported where it was dropped

  Frames(4);  // under 0.1 s: not yet
  ExpectNear(Pos(tool), {3, 0, 0});
  Frames(4);  // past 0.1 s: home at once, no glide
  ExpectNear(Pos(tool), {1, 2, 0});
  EXPECT_EQ(drops.posts.size(), 1u);
}

TEST_F(DragDropTest, TheReturnHomeRunsOnRealTime) {
  DragDrop* tool = MakeTool({0, 0, 0});
  Down({0, 0, 0});
  Frames(1);
  Move({2, 2, 0});
  Frames(1);
  Up({2, 2, 0});
  Frames(1);
  clock().SetTimeScale(0);  // an advert is on screen
  Frames(10);
  ExpectNear(Pos(tool), {0, 0, 0});
}

// Each case drags from (0, 0) to (2, 1) and lifts; what changes is the lock and autoBack.
struct LockCase {
  const char* name;
  bool lockBeforePress;
  bool unlockAfterPress;
  bool lockDuringDrag;
  bool autoBack;
  Vector3 expectedAfterLift;  // a second after the lift
  size_t expectedDrops;
  bool expectedDragging;
};

class DragDropLockTest : public DragDropTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(DragDropLockTest, LockAndAutoBackDecideWhatAReleaseDoes) {
  const LockCase& c = GetParam();
  DragDrop* tool = MakeTool({0, 0, 0});
  tool->autoBack = c.autoBack;
  BusProbe drops(EventID::CheckDrag);

  tool->isLock = c.lockBeforePress;
  Down({0, 0, 0});
  Frames(1);
  if (c.unlockAfterPress) tool->Lock(false);
  Move({1, 0.5f, 0});
  Frames(1);
  if (c.lockDuringDrag) tool->Lock(true);
  Move({2, 1, 0});
  Frames(1);
  Up({2, 1, 0});
  Frames(1);
  Seconds(1);

  ExpectNear(Pos(tool), c.expectedAfterLift);
  EXPECT_EQ(drops.posts.size(), c.expectedDrops);
  EXPECT_EQ(tool->isDragging, c.expectedDragging);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DragDropLockTest,
    ::testing::Values(LockCase{"Unlocked", false, false, false, true, {0, 0, 0}, 1, false},
                      LockCase{"NoAutoBackStaysWhereDropped", false, false, false, false, {2, 1, 0}, 0, false},
                      LockCase{"PressedLockedThenUnlockedDoesNotFollow", true, true, false, true, {0, 0, 0}, 1, false},
                      LockCase{
                          "LockedMidDragStopsAndReleaseDoesNothing", false, false, true, true, {1, 0.5f, 0}, 0, true}),
    [](const ::testing::TestParamInfo<LockCase>& p) { return std::string(p.param.name); });

TEST_F(DragDropTest, FallsInFromAboveWithEaseOutAndItsSound) {
  DragDrop* tool = MakeTool({1, 2, 4});
  const float d = tool->DisplayToolFall(false);
  EXPECT_FLOAT_EQ(d, 1.2f);  // 30 units at 25 units per second
  ExpectNear(Pos(tool), {1, 32, 0});
  EXPECT_TRUE(Tracked("item_tren_troi_roi_xuong"));

  Frames(36);  // half way in time; ease-out quadratic has covered 3/4 of the way
  EXPECT_NEAR(Pos(tool).y, 32 - 30 * 0.75f, 0.05f);
  Frames(40);
  ExpectNear(Pos(tool), {1, 2, 4});
}

TEST_F(DragDropTest, SkippedFallIsSilentAndLandsAtOnce) {
  DragDrop* tool = MakeTool({1, 2, 4});
  EXPECT_EQ(tool->DisplayToolFall(true), 0);
  ExpectNear(Pos(tool), {1, 2, 4});
  EXPECT_FALSE(Tracked("item_tren_troi_roi_xuong"));
  Frames(2);
  ExpectNear(Pos(tool), {1, 2, 4});
}

TEST_F(DragDropTest, ShorterDistanceFallsFaster) {
  DragDrop* tool = MakeTool({0, 0, 0});
  tool->moveDistance = 5;
  EXPECT_FLOAT_EQ(tool->DisplayToolFall(false), 0.2f);
  ExpectNear(Pos(tool), {0, 5, 0});
}

struct FlyCase {
  int type;
  Vector3 target;  // from home (1, 2, 5) with the default 30 units
};

class DragDropFlyTest : public DragDropTest, public ::testing::WithParamInterface<FlyCase> {};

TEST_P(DragDropFlyTest, FliesAwayAfterHalfASecondInItsDirection) {
  DragDrop* tool = MakeTool({1, 2, 5});
  tool->flyAwayType = GetParam().type;
  const float d = tool->DisplayToolFlyAway(false);
  EXPECT_FLOAT_EQ(d, 2.0f);  // the 0.5 s delay is not counted
  Frames(29);                // still waiting out the delay
  ExpectNear(Pos(tool), {1, 2, 5});
  Frames(31 + 120);
  ExpectNear(Pos(tool), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(Directions, DragDropFlyTest,
                         ::testing::Values(FlyCase{1, {1, 32, 0}}, FlyCase{2, {1, -28, 0}}, FlyCase{3, {-29, 2, 0}},
                                           FlyCase{4, {31, 2, 0}},
                                           FlyCase{0, {1, 2, 0}}));  // none: home, with z set to 0

TEST_F(DragDropTest, SkippedFlyAwayStillWaitsHalfASecond) {
  DragDrop* tool = MakeTool({1, 2, 0});
  EXPECT_EQ(tool->DisplayToolFlyAway(true), 0);
  Frames(20);
  ExpectNear(Pos(tool), {1, 2, 0});
  Frames(20);
  ExpectNear(Pos(tool), {31, 2, 0});
}

TEST_F(DragDropTest, BackHomeGlidesAndSetsIdleAtOnce) {
  GameObject* o = Box("Tool", {0, 0, 0});
  auto* skeleton = o->AddComponent<engine::SkeletonAnimation>();
  skeleton->SetSkeletonDataAsset(engine::Engine::Get().Service<engine::SkeletonAssets>().Get("spray_bottle"));
  ASSERT_NE(skeleton->AnimationState(), nullptr);
  skeleton->AnimationState()->SetAnimation(0, "action", true);
  auto* tool = o->AddComponent<DragDrop>();
  Frames(1);
  tool->transform()->SetPosition({4, 0, 0});

  tool->BackToOriginPos(0.5f);
  auto entry = skeleton->AnimationState()->GetCurrent(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->animation()->name, "idle");
  EXPECT_FALSE(entry->loop);
  Frames(15);  // half way: on the way, not there
  EXPECT_GT(Pos(tool).x, 0.1f);
  EXPECT_LT(Pos(tool).x, 3.9f);
  Frames(15);
  ExpectNear(Pos(tool), {0, 0, 0});
}

TEST_F(DragDropTest, NewOriginPosMovesHome) {
  DragDrop* tool = MakeTool({0, 0, 0});
  tool->transform()->SetPosition({2, 3, 0});
  tool->NewOriginPos();
  tool->transform()->SetPosition({9, 9, 0});
  tool->BackToOriginPos(0);
  ExpectNear(Pos(tool), {2, 3, 0});
}

}  // namespace
