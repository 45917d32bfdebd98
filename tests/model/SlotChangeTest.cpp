// Slot changes on the character: hiding, switching, order, persistence across animations and
// entries that name nothing.
#include <gtest/gtest.h>

#include "model/SlotChange.h"
#include "platform/scene/GameObject.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "support/EngineFixture.h"

using namespace engine;
using lumora::SlotChange;

namespace {

// Puts one "girl" skeleton in the scene for each test. Results are read from the attachments in
// its slots and from the log.
class SlotChangeTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    GameObject* go = GameObject::Create("character");
    // Kept inactive until the asset and the starting animation are set, since the component needs
    // both when it wakes.
    go->SetActive(false);
    girl_ = go->AddComponent<SkeletonAnimation>();
    girl_->skeletonDataAsset = engine().Service<SkeletonAssets>().Get("girl");
    girl_->startingAnimation = "idle";
    go->SetActive(true);
    ASSERT_NE(girl_->Skeleton(), nullptr);
  }
  // Gives null for a slot that shows nothing. The slot itself must exist on the skeleton, because
  // the lookup result is used directly.
  const Attachment* Shown(const char* slot) const { return girl_->Skeleton()->FindSlot(slot)->attachment; }

  SkeletonAnimation* girl_ = nullptr;
};

TEST_F(SlotChangeTest, EmptyAttachmentHidesAndApplyingTwiceChangesNothingMore) {
  ASSERT_NE(Shown("bow"), nullptr);
  const std::vector<SlotChange> pop = {{"bow", ""}, {"foam", "foam"}};
  SlotChange::ApplyAll(pop, girl_);
  EXPECT_EQ(Shown("bow"), nullptr);
  const Attachment* foam = Shown("foam");
  ASSERT_NE(foam, nullptr);

  SlotChange::ApplyAll(pop, girl_);
  EXPECT_EQ(Shown("bow"), nullptr);
  // Compares the pointers, so the second pass must leave the very same attachment in place.
  EXPECT_EQ(Shown("foam"), foam);
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(SlotChangeTest, ChangesApplyInOrderAndOutlastTheAnimations) {
  SlotChange::ApplyAll({{"lipstick", "lipstick"}, {"lipstick", "lipstick_pink"}, {"pimple_2", "pimple_popped"}}, girl_);
  EXPECT_EQ(Shown("lipstick")->name, "lipstick_pink") << "the later entry wins";
  girl_->AnimationState()->SetAnimation(0, "happy", false);
  // Runs the new animation for three seconds, so a change that animation playback undid would show
  // here.
  Seconds(3);
  EXPECT_EQ(Shown("lipstick")->name, "lipstick_pink");
  EXPECT_EQ(Shown("pimple_2")->name, "pimple_popped");
}

// Two kinds of bad entry stand before a good one: a slot that does not exist, and a known slot
// with an unknown attachment. Each logs one error, and the mask entry after them must still be
// applied.
TEST_F(SlotChangeTest, EntriesNamingNothingAreLoggedAndTheRestStillApply) {
  SlotChange::ApplyAll({{"tattoo", "star"}, {"foam", "shaving_cream"}, {"mask", "mask_green"}}, girl_);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "[SlotChange] Slot not found: tattoo"));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "[SlotChange] Attachment not found: shaving_cream, for slot: foam"));
  EXPECT_EQ(log_.Entries().size(), 2u);
  // The foam slot was empty before, and the failed entry leaves it so.
  EXPECT_EQ(Shown("foam"), nullptr);
  EXPECT_EQ(Shown("mask")->name, "mask_green");

  log_.Clear();
  // The cast gives the null a skeleton type, which a plain nullptr would not carry.
  SlotChange::ApplyAll({{"foam", "foam"}, {"mask", ""}}, static_cast<SkeletonAnimation*>(nullptr));
  EXPECT_EQ(log_.Entries().size(), 1u) << "one line for a missing character, not one per entry";
  SlotChange::ApplyAll({}, static_cast<SkeletonAnimation*>(nullptr));
  EXPECT_EQ(log_.Entries().size(), 1u) << "nothing to apply, nothing to say";
}

}  // namespace
