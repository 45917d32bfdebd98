// Skins and attachments on a posed skeleton.
#include <gtest/gtest.h>

#include "platform/skeleton/Skeleton.h"
#include "platform/skeleton/SkeletonError.h"
#include "platform/skeleton/TestSkeletons.h"

using namespace engine;

namespace {

class SkeletonTest : public testing::Test {
 protected:
  // Must stay above s_, which is built from it: members are initialised in the order they are
  // declared.
  std::shared_ptr<SkeletonData> data_ = testing_support::ArmSkeleton();
  Skeleton s_{data_};
  // Reads through the slot without a check, so pass only "body" or "hand".
  const Attachment* Shown(const char* slot) { return s_.FindSlot(slot)->attachment; }
};

TEST_F(SkeletonTest, SkinSwapsNamesakesAndFallsBackToDefault) {
  // Both skins call their attachment "box", so only the pointer or the colour tells them apart.
  const Attachment* defaultBox = Shown("body");
  s_.SetSkin("red");
  EXPECT_NE(Shown("body"), defaultBox);
  EXPECT_EQ(Shown("body")->color, Color(1, 0, 0, 1));
  EXPECT_EQ(Shown("hand")->name, "dot") << "the red skin has no hand: default's stays";
  EXPECT_TRUE(s_.TrySetAttachment("hand", "star")) << "looked up in default";

  // The body is now hidden and the hand shows the star; the reset must undo both, taking the box
  // from "red" and the dot from "default".
  s_.SetAttachment("body", "");
  s_.SetSlotsToSetupPose();
  EXPECT_EQ(Shown("body")->color, Color(1, 0, 0, 1)) << "setup pose through the current skin";
  EXPECT_EQ(Shown("hand")->name, "dot");
}

TEST_F(SkeletonTest, UnknownNamesThrowOrReturnFalseAndChangeNothing) {
  const Attachment* before = Shown("hand");
  EXPECT_THROW(s_.SetSkin("green"), SkeletonError);
  EXPECT_FALSE(s_.TrySetSkin("green"));
  // With no skin set, skin() is null even though attachments are found in "default".
  EXPECT_EQ(s_.skin(), nullptr);
  EXPECT_THROW(s_.SetAttachment("foot", "dot"), SkeletonError);
  EXPECT_THROW(s_.SetAttachment("hand", "box"), SkeletonError) << "box belongs to the body slot";
  EXPECT_FALSE(s_.TrySetAttachment("hand", "nothing"));
  // An empty name normally hides a slot, but the slot itself must exist.
  EXPECT_FALSE(s_.TrySetAttachment("foot", ""));
  EXPECT_EQ(Shown("hand"), before);
  try {
    s_.SetAttachment("hand", "box");
  } catch (const SkeletonError& e) {
    EXPECT_STREQ(e.what(), "Attachment not found: box, for slot: hand");
  }
}

TEST_F(SkeletonTest, EmptyAttachmentNameHidesTheSlotAndDropsItFromThePose) {
  s_.SetAttachment("hand", "");
  EXPECT_EQ(Shown("hand"), nullptr);
  std::vector<SlotPose> pose;
  s_.CollectPose(Affine2D{}, pose);
  // Hidden slots get no entry, so an index into the pose is not a slot index.
  ASSERT_EQ(pose.size(), 1u);
  EXPECT_EQ(pose[0].slot->name(), "body");
}

TEST_F(SkeletonTest, PoseCarriesDrawOrderColoursAndAttachmentOffsets) {
  s_.color = Color(1, 1, 1, 0.5f);
  s_.UpdateWorldTransform();
  std::vector<SlotPose> pose;
  // Moves the whole skeleton 100 along x. The arm starts at x 1 and points up, with the hand 2
  // along it at (1, 2), which lands at (101, 2).
  s_.CollectPose(Affine2D::FromTRS(100, 0, 0, 1, 1), pose);
  ASSERT_EQ(pose.size(), 2u);
  EXPECT_EQ(pose[0].slot->name(), "body");
  EXPECT_EQ(pose[1].slot->name(), "hand");
  // Multiplied channel by channel: (1, 1, 1, 0.5) x (1, 0, 0, 1) = (1, 0, 0, 0.5).
  EXPECT_EQ(pose[1].color, Color(1, 0, 0, 0.5f)) << "skeleton tint x slot colour";
  EXPECT_NEAR(pose[1].world.tx, 101, 1e-5);
  EXPECT_NEAR(pose[1].world.ty, 2, 1e-5);
}

}  // namespace
