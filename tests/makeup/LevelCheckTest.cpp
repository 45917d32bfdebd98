// The load-time check of level templates: one message per broken rule, naming the template,
// the object path and the rule; a sound level gives none.
#include <gtest/gtest.h>

#include "makeup/LevelCheck.h"
#include "makeup/LevelMakeUpFixture.h"
#include "makeup/MakeupComponents.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/EngineComponents.h"
#include "platform/prefab/Prefab.h"
#include "play/PlayComponents.h"

using namespace makeup_test;

namespace {

// Runs the level check and compares the whole list of messages it returns, so their number, order
// and wording all have to match. Levels built in code come from the LevelTest helpers and are
// checked on the component itself, without being woken. Levels written as JSON are first parsed
// into a prefab, which needs the component types registered, and then go through the overload that
// takes the prefab.
class LevelCheckTest : public LevelTest {
 protected:
  // The second argument becomes the prefix of each message; the object path after it starts at the
  // root's own name, as in "Level_T: Level/Zones/Bare".
  std::vector<std::string> Check() { return LevelCheck::Check(*level_, "Level_T"); }
  // Unlike MakeZone, this adds no children, so the zone has neither a target nor a mask. Each call
  // creates a new Zones parent.
  MakeupStepInfo* BareZone(const std::string& name) {
    return Child(Child(root_, "Zones"), name)->AddComponent<MakeupStepInfo>();
  }
};

TEST_F(LevelCheckTest, ASoundLevelHasNothingToReport) {
  DragDrop* tool = MakeTool("Tool", {3, -3, 0});
  // An ERASE zone needs a scratch mask, so Cheek gets a 20 pixel picture. Settings are assigned in
  // the same statement because AddStep returns a reference into stepDatas, which the next AddStep
  // may invalidate by growing the vector.
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::ERASE, tool, {MakeZone("Cheek", {}, 20)}).changeSlot = {
      {"foam", "foam"}, {"pimple_1", ""}};
  AddStep(MakeupStep::CUSHION, MakeupStepType::ERASE, tool, {}).makeupStepCopy = MakeupStep::FOUNDATION;
  // Steps 2 and 3 share a treatment and stand side by side, so they form one item choice.
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, tool, {MakeZone("L0", {})}).multipleStep = true;
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, tool, {MakeZone("L1", {})}).multipleStep = true;
  level_->setupForSpecial = {{"lipstick", "lipstick_pink"}};
  EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(LevelCheckTest, ZonesWithoutTargetMaskOrLandingPointAreNamedByPath) {
  DragDrop* tool = MakeTool("Tool", {3, -3, 0});
  // Used by steps 0 and 1, yet its missing target is reported once, while the missing mask is tied
  // to step 1, the RESTORE step.
  MakeupStepInfo* bare = BareZone("Bare");
  MakeupStepInfo* noMask = MakeZone("NoMask", {});
  // Its Target child has no child of its own. The LICE_SPRAY step objects to that; the CLEAR_MASK
  // step accepts the same in NoMask.
  MakeupStepInfo* lice = MakeZone("Lice", {});
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, tool, {bare});
  AddStep(MakeupStep::CLEAR_MASK, MakeupStepType::RESTORE, tool, {noMask, bare});
  AddStep(MakeupStep::LICE_SPRAY, MakeupStepType::DRAG, tool, {lice});
  level_->stepDatas[2].stepInfo.emplace_back(nullptr);

  const std::vector<std::string> expected = {
      "Level_T: Level/Zones/Bare: the zone has no child to serve as its target",
      "Level_T: Level/NoMask: the zone of RESTORE step 1 has no scratch mask on or below it",
      "Level_T: Level/Zones/Bare: the zone of RESTORE step 1 has no scratch mask on or below it",
      "Level_T: Level/Lice: the zone's target Target has no child for the LICE_SPRAY tool to land on",
      "Level_T: Level stepDatas[2] \"LICE_SPRAY\": zone 1 of stepInfo is missing",
  };
  EXPECT_EQ(Check(), expected);
}

TEST_F(LevelCheckTest, AFirstStepThatCopiesIsReported) {
  AddStep(MakeupStep::CUSHION, MakeupStepType::ERASE, nullptr, {}).makeupStepCopy = MakeupStep::LIPSTICK;
  EXPECT_EQ(Check(),
            (std::vector<std::string>{"Level_T: Level stepDatas[0] \"CUSHION\": the first step copies the "
                                      "zones of the step before it (makeupStepCopy LIPSTICK), but there is none"}));
}

TEST_F(LevelCheckTest, SlotChangesNamingWhatTheCharacterLacksAreReported) {
  // The first pair fails on its slot, so its attachment is not reported as well. The second has a
  // known slot and fails on the attachment.
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, nullptr, {}).changeSlot = {{"lips", "red"}, {"lipstick", "red"}};
  level_->stepDatas[0].changeSlotBefore = {{"mask", "mask_green"}, {"tattoo", ""}};
  level_->setupForSpecial = {{"bow", "ribbon"}};
  const std::vector<std::string> expected = {
      "Level_T: Level stepDatas[0] \"LIPSTICK\": changeSlot names slot \"lips\", which the character (girl) lacks",
      "Level_T: Level stepDatas[0] \"LIPSTICK\": changeSlot names attachment \"red\" for slot \"lipstick\", which the "
      "character (girl) lacks",
      "Level_T: Level stepDatas[0] \"LIPSTICK\": changeSlotBefore names slot \"tattoo\", which the character (girl) "
      "lacks",
      "Level_T: Level: setupForSpecial names attachment \"ribbon\" for slot \"bow\", which the character (girl) lacks",
  };
  EXPECT_EQ(Check(), expected);

  // Without a skeleton there is nothing to look the names up in, so one message for the level
  // replaces the four above.
  level_->character = nullptr;
  EXPECT_EQ(
      Check(),
      (std::vector<std::string>{"Level_T: Level: slot changes are set, but the level has no character skeleton"}));
}

TEST_F(LevelCheckTest, ChoicesAndMainSubStepRunsMustBeOneConsecutiveRun) {
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, nullptr, {});
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, nullptr, {}).multipleStep = true;
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, nullptr, {}).multipleStep = true;
  AddStep(MakeupStep::BLUSH, MakeupStepType::DRAG, nullptr, {}).mainSubStep = true;
  // Step 3 separates this LIPSTICK from the pair at 1 and 2. The broken run is reported once, at
  // its first step, with all three indices.
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, nullptr, {}).multipleStep = true;
  // This step has no mainSubStep flag but still counts: the run begun by step 3 is judged over the
  // steps with its treatment, hence 3 and 5.
  AddStep(MakeupStep::BLUSH, MakeupStepType::DRAG, nullptr, {});
  AddStep(MakeupStep::MASCARA, MakeupStepType::DRAG, nullptr, {}).multipleStep = true;  // a choice of one: fine
  const std::vector<std::string> expected = {
      "Level_T: Level stepDatas[1] \"LIPSTICK\": the item choice of LIPSTICK is not one consecutive run of such steps "
      "(steps with that treatment: 1, 2, 4)",
      "Level_T: Level stepDatas[3] \"BLUSH\": the main-sub-step run of BLUSH is not one consecutive run of such steps "
      "(steps with that treatment: 3, 5)",
  };
  EXPECT_EQ(Check(), expected);
}

// --- Templates written as files ---

class LevelTemplateCheckTest : public testing_support::EngineTest {
 protected:
  LevelTemplateCheckTest() {
    auto& registry = engine::ComponentRegistry::Get();
    engine::RegisterEngineComponents(registry);
    RegisterPlayComponents(registry);
    RegisterMakeupComponents(registry);
    // The reader takes just the skeleton's name from the template and turns it into an asset
    // through the SkeletonAssets service, so the name must be one that service knows, such as
    // girl.
    registry.Register<engine::SkeletonAnimation>(
        "SkeletonAnimation", [](engine::FieldReader& f, engine::SkeletonAnimation& c) {
          std::string name;
          f.Field("skeletonDataAsset", name);
          c.skeletonDataAsset = engine::Engine::Get().Service<engine::SkeletonAssets>().Get(name);
        });
  }
};

// Cheek has no children, so this one zone breaks both the target rule and the mask rule; the crown
// slot adds the third message.
TEST_F(LevelTemplateCheckTest, ATemplateIsCheckedWithoutWakingAndNamedByItsSource) {
  auto prefab = engine::Prefab::Parse(R"({
    "name": "Level_9",
    "components": [{"type": "LevelMakeUp", "fields": {
      "character": "Girl#SkeletonAnimation",
      "stepDatas": [{"name": "paint", "makeupStep": "FOUNDATION", "makeupStepType": "ERASE",
                     "stepInfo": ["Zones/Cheek#MakeupStepInfo"],
                     "changeSlot": [{"slotChange": "crown", "slotAttachment": ""}]}]}}],
    "children": [
      {"name": "Girl", "components": [{"type": "SkeletonAnimation", "fields": {"skeletonDataAsset": "girl"}}]},
      {"name": "Zones", "children": [{"name": "Cheek", "components": [{"type": "MakeupStepInfo"}]}]}]})",
                                      "levels/Level_9");
  ASSERT_NE(prefab, nullptr);
  const auto messages = LevelCheck::Check(*prefab);
  const std::vector<std::string> expected = {
      "levels/Level_9: Level_9/Zones/Cheek: the zone has no child to serve as its target",
      "levels/Level_9: Level_9/Zones/Cheek: the zone of ERASE step 0 has no scratch mask on or below it",
      "levels/Level_9: Level_9 stepDatas[0] \"paint\": changeSlot names slot \"crown\", which the character (girl) lacks",
  };
  EXPECT_EQ(messages, expected);
  EXPECT_EQ(engine::GameObject::Find("Level_9"), nullptr) << "the copy never became active";
  // The check's temporary object may outlive the call until the frame ends, so the lookup for it
  // comes after a frame.
  Frames(1);
  EXPECT_EQ(engine::GameObject::Find("LevelCheck"), nullptr) << "and is gone after the frame";
}

TEST_F(LevelTemplateCheckTest, ATemplateWithoutALevelSaysSo) {
  auto prefab = engine::Prefab::Parse(R"({"name": "Popup"})", "levels/Popup");
  ASSERT_NE(prefab, nullptr);
  EXPECT_EQ(LevelCheck::Check(*prefab),
            (std::vector<std::string>{"levels/Popup: Popup: the template's root carries no LevelMakeUp"}));
}

}  // namespace
