// The scene components: stepping in game time, settings read at wake, the pose composed with
// the object's Transform, and animation references.
#include <gtest/gtest.h>

#include "platform/scene/GameObject.h"
#include "platform/skeleton/AnimationReference.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonComponent.h"
#include "platform/skeleton/SkeletonGraphic.h"
#include "platform/skeleton/SkeletonMesh.h"
#include "platform/skeleton/TestSkeletons.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// gtest builds a new fixture for each test, so data_ is parsed afresh and no test sees a skeleton
// another has changed.
class SkeletonComponentTest : public testing_support::EngineTest {
 protected:
  std::shared_ptr<SkeletonData> data_ = testing_support::ArmSkeleton();

  // The object sleeps while the fields are set because the component reads them as it wakes; set
  // after SetActive(true), they would come too late. startingLoop is false so that "move" holds
  // its last pose instead of wrapping back to x 0.
  SkeletonAnimation* Make(const std::string& startWith = "") {
    GameObject* go = GameObject::Create("arm");
    go->SetActive(false);  // as a template builds it: settings first, then the object wakes
    auto* anim = go->AddComponent<SkeletonAnimation>();
    anim->skeletonDataAsset = data_;
    anim->startingAnimation = startWith;
    anim->startingLoop = false;
    go->SetActive(true);
    return anim;
  }
  // "move" takes the root from x 0 to 4 over 2 s, so x is the animation's clock: 2 units for each
  // second played.
  static float RootX(SkeletonAnimation* a) { return a->Skeleton()->FindBone("root")->x; }
};

TEST_F(SkeletonComponentTest, StepsInGameTimeScaledByItsOwnSpeed) {
  SkeletonAnimation* anim = Make("move");
  ASSERT_NE(anim->AnimationState(), nullptr);
  // 30 frames bring x to 1, which is 0.5 s of "move": a fixture frame is 1/60 s.
  Frames(30);
  EXPECT_NEAR(RootX(anim), 1, 1e-3);

  clock().SetTimeScale(0);  // an advert covers the screen
  Frames(30);
  EXPECT_NEAR(RootX(anim), 1, 1e-3);

  clock().SetTimeScale(1);
  // 15 frames are 0.25 s; the component's own speed of 2 makes that 0.5 s, one more unit, from 1
  // to 2.
  anim->timeScale = 2;
  Frames(15);
  EXPECT_NEAR(RootX(anim), 2, 1e-3);

  // timeScale is still 2 and applies to real time as well: 0.25 s counts as 0.5 s and x goes from
  // 2 to 3, although the game clock stands still.
  anim->unscaledTime = true;
  clock().SetTimeScale(0);
  Frames(15);
  EXPECT_NEAR(RootX(anim), 3, 1e-3) << "real time keeps it moving";
}

TEST_F(SkeletonComponentTest, AnimationStartedDuringTheFrameShowsInThatFramesPose) {
  SkeletonAnimation* anim = Make();
  Frames(1);
  auto entry = anim->AnimationState()->SetAnimation(0, "move", false);
  // Jumps to the end of "move", 2 s, where the root's x is 4. The next frame steps past the end,
  // but without looping the last key holds, so x is exactly 4.
  entry->trackTime = entry->animationEnd;
  EXPECT_FLOAT_EQ(RootX(anim), 0) << "not posed until the frame's late update";
  Frames(1);
  EXPECT_FLOAT_EQ(RootX(anim), 4);
}

TEST_F(SkeletonComponentTest, BadSettingsAreLoggedAndTheSkeletonStillWorks) {
  GameObject* go = GameObject::Create("girl");
  go->SetActive(false);
  auto* anim = go->AddComponent<SkeletonAnimation>();
  anim->skeletonDataAsset = data_;
  // Neither name is in the arm skeleton. Both errors are expected, so a failed skin lookup must
  // not stop the starting animation from being looked up.
  anim->initialSkinName = "purple";
  anim->startingAnimation = "wave";
  go->SetActive(true);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "SkeletonAnimation \"girl\": Skin not found: purple"));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "SkeletonAnimation \"girl\": Animation not found: wave"));
  ASSERT_NE(anim->Skeleton(), nullptr);
  EXPECT_EQ(anim->AnimationState()->GetCurrent(0), nullptr);

  // This object is active from the start and has no data, so the component wakes with nothing to
  // build. Frames and CollectPose must cope with that, and assigning the asset later builds the
  // skeleton at once, with no frame in between.
  auto* empty = GameObject::Create("nothing")->AddComponent<SkeletonGraphic>();
  EXPECT_TRUE(empty->isUserInterface());
  EXPECT_EQ(empty->Skeleton(), nullptr);
  Frames(2);
  EXPECT_TRUE(empty->CollectPose().empty());
  empty->SetSkeletonDataAsset(data_);
  EXPECT_NE(empty->Skeleton(), nullptr);
}

TEST_F(SkeletonComponentTest, PoseComposesTheBoneWithTheObjectsWorldTransform) {
  GameObject* parent = GameObject::Create("stage");
  parent->transform().SetLocalPosition({5, 0, 0});
  parent->transform().SetLocalEulerAngles({0, 0, 90});
  parent->transform().SetLocalScale({2, 2, 1});
  SkeletonAnimation* anim = Make();
  // false keeps the local transform as it is, so the stage's move, turn and scale carry over to
  // the arm. Keeping the world pose instead would cancel them out.
  anim->transform()->SetParent(&parent->transform(), false);
  Frames(1);
  const auto pose = anim->CollectPose();
  ASSERT_EQ(pose.size(), 2u);
  // The hand is at (1, 2) in skeleton space; turned 90 and doubled: (-4, 2), then moved by 5.
  EXPECT_NEAR(pose[1].world.tx, 1, 1e-4);
  EXPECT_NEAR(pose[1].world.ty, 2, 1e-4);

  std::vector<SkeletonMeshPart> parts;
  SkeletonMesh::Build(pose, parts);
  // Parts follow the pose's order, so parts[1] is the hand's dot, and its red is the slot's
  // colour.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1].color, Color(1, 0, 0, 1));
  // The dot is 0.5 wide; the hand's scaleX 2 and the object's scale 2 make it 2 long.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const Vector2& p : parts[1].positions) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // The hand's x axis points up in skeleton space; the object's quarter turn lays it along x.
  EXPECT_NEAR(maxX - minX, 2, 1e-3);
  // Across, the dot is 0.5 high with the hand's scaleY at 1, so only the object's scale of 2
  // counts: 0.5 x 2 = 1.
  EXPECT_NEAR(maxY - minY, 1, 1e-3);
}

TEST_F(SkeletonComponentTest, ReferencesResolveThroughTheSharedAsset) {
  auto happy = AnimationReference::Make("girl", "happy");
  ASSERT_NE(happy->Animation(), nullptr);
  EXPECT_EQ(happy->name(), "happy");
  EXPECT_FLOAT_EQ(happy->duration(), happy->Animation()->duration);
  // The reference must hand out the very asset the service keeps, not a second copy loaded for
  // itself.
  EXPECT_EQ(happy->skeletonDataAsset(), engine().Service<SkeletonAssets>().Get("girl"));

  // The third argument changes only the reported name; the lookup still uses "happy", so both
  // references reach the same Animation.
  auto renamed = AnimationReference::Make("girl", "happy", "girl_happy");
  EXPECT_EQ(renamed->name(), "girl_happy");
  EXPECT_EQ(renamed->Animation(), happy->Animation());

  auto missing = AnimationReference::Make("girl", "fly");
  // An unknown animation gives null and a duration of 0, so callers must check Animation() before
  // using it.
  EXPECT_EQ(missing->Animation(), nullptr);
  EXPECT_FLOAT_EQ(missing->duration(), 0);
}

}  // namespace
