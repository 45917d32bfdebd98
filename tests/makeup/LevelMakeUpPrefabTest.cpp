// Level templates written by hand as JSON: every field of the level, its steps and zones is
// read, animation references are "skeleton/animation", bad ones are caught at load, and a
// template plays once instantiated.
#include <gtest/gtest.h>

#include <string>

#include "makeup/LevelMakeUp.h"
#include "makeup/MakeupComponents.h"
#include "model/MakeupStepInfo.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/EngineComponents.h"
#include "platform/prefab/Prefab.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/skeleton/Animation.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "play/DragDrop.h"
#include "play/PlayComponents.h"
#include "support/EngineFixture.h"

using namespace lumora;
using engine::LogLevel;

namespace {

// Fixture for the template tests. The constructor registers the component readers that
// Prefab::Parse needs to turn the type names in the JSON into components, and Template() supplies
// the one level that each test here parses, so a change to that text reaches all of them.
class LevelPrefabTest : public testing_support::EngineTest {
 protected:
  LevelPrefabTest() {
    auto& registry = engine::ComponentRegistry::Get();
    engine::RegisterEngineComponents(registry);
    RegisterPlayComponents(registry);
    RegisterMakeupComponents(registry);
    // The template's Girl is built by this reader. The asset name goes into a local first because
    // the component holds the resolved asset and not its name; the SkeletonAssets service does the
    // lookup. The starting animation is a bare name such as "idle", unlike the
    // "skeleton/animation" form of the level's own references.
    registry.Register<engine::SkeletonAnimation>(
        "SkeletonAnimation", [](engine::FieldReader& f, engine::SkeletonAnimation& c) {
          std::string name;
          f.Field("skeletonDataAsset", name);
          c.skeletonDataAsset = engine::Engine::Get().Service<engine::SkeletonAssets>().Get(name);
          f.Field("startingAnimation", c.startingAnimation);
        });
  }

  // A level of one drag step; `step` is spliced into the step record.
  static std::string Template(const std::string& step = "") {
    // References are written as a path below the root, with "#Component" when a component is meant
    // and a plain path when the transform is, as for origin. The text in `step` lands directly
    // after the last field of the record, so it must begin with a comma. LevelMakeUp has to stay
    // the root's first component, because the error paths checked further down contain
    // "/components/0".
    return R"({"name": "Level_1",
      "components": [{"type": "LevelMakeUp", "fields": {
        "character": "Girl#SkeletonAnimation", "finishAnim": "girl/happy", "fadeWin": "Fade#SpriteRenderer",
        "zoomFinish": 0.5, "hasSpecialStep": true,
        "setupForSpecial": [{"slotChange": "bow", "slotAttachment": ""}],
        "stepDatas": [{"name": "blush", "makeupStep": "BLUSH", "makeupStepType": "DRAG", "makeupStepCopy": 9,
          "isHideFirst": false, "stepInfo": ["Zones/Cheek#MakeupStepInfo"], "zoomIn": 1.25,
          "tool": "Tools/Brush#DragDrop", "origin": "Tools/Brush/Tip",
          "toolActionAnim": "spray_bottle/action", "toolIdleAnim": "spray_bottle/idle", "toolIntroAnim": "",
          "introAnimData": [{"spine": "Girl#SkeletonAnimation", "animation": "girl/intro", "isLoop": true}],
          "finalAnimData": [], "passTimeFinal": true, "canSkip": true,
          "changeSlot": [{"slotChange": "cheek_l", "slotAttachment": "blush"}],
          "multipleStep": false, "mainSubStep": false, "specialStep": true)" +
           step + R"(}]}}],
      "children": [
        {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {"orthographicSize": 5}}]},
        {"name": "Girl", "components": [{"type": "SkeletonAnimation",
                                         "fields": {"skeletonDataAsset": "girl", "startingAnimation": "idle"}}]},
        {"name": "Fade", "components": [{"type": "SpriteRenderer", "fields": {"color": [0, 0, 0, 0]}}]},
        {"name": "Zones", "children": [{"name": "Cheek", "transform": {"position": [0, 0]},
          "components": [{"type": "MakeupStepInfo", "fields": {"distance": 0.4, "ratio": 0.7, "hideScratch": true,
            "hideFirst": false, "soundType": 2,
            "makeupAnimation": [{"spine": "Girl#SkeletonAnimation", "animation": "girl/ouch"}]}}],
          "children": [{"name": "Point"}]}]},
        {"name": "Tools", "children": [{"name": "Brush", "transform": {"position": [1, -2]},
          "components": [{"type": "DragDrop", "fields": {"moveDistance": 2.5}},
                         {"type": "CircleCollider2D", "fields": {"radius": 0.5}}],
          "children": [{"name": "Tip", "transform": {"position": [0, -0.5]}}]}]}]})";
  }
};

// Walks the loaded level in the order of the template and compares values and references. The
// ASSERT lines guard the indexing and dereferencing that follow them: a missing step or animation
// ends the test there instead of crashing it.
TEST_F(LevelPrefabTest, EveryFieldOfALevelTemplateIsRead) {
  std::string error;
  auto prefab = engine::Prefab::Parse(Template(), "levels/Level_1", &error);
  ASSERT_NE(prefab, nullptr) << error;
  engine::GameObject* copy = prefab->Instantiate();
  auto* level = copy->GetComponent<LevelMakeUp>();
  ASSERT_NE(level, nullptr);

  // Comparing pointers with what Find returns below `copy` proves that the reference leads into
  // this instance, not merely to some component of the right type. The tool, origin and target
  // checks work the same way.
  EXPECT_EQ(level->character.get(),
            copy->transform().Find("Girl")->gameObject()->GetComponent<engine::SkeletonAnimation>());
  ASSERT_TRUE(level->finishAnim);
  EXPECT_EQ(level->finishAnim->Animation()->name, "happy");
  EXPECT_TRUE(level->fadeWin);
  EXPECT_FLOAT_EQ(level->zoomFinish, 0.5f);
  EXPECT_TRUE(level->hasSpecialStep);
  ASSERT_EQ(level->setupForSpecial.size(), 1u);
  EXPECT_EQ(level->setupForSpecial[0].slotChange, "bow");

  ASSERT_EQ(level->stepDatas.size(), 1u);
  const MakeupStepData& s = level->stepDatas[0];
  EXPECT_EQ(s.name, "blush");
  EXPECT_EQ(s.makeupStep, MakeupStep::BLUSH);
  EXPECT_EQ(s.makeupStepType, MakeupStepType::DRAG);
  EXPECT_EQ(s.makeupStepCopy, MakeupStep::LIPSTICK) << "enumerations by number too";
  EXPECT_FALSE(s.isHideFirst);
  EXPECT_FLOAT_EQ(s.zoomIn, 1.25f);
  ASSERT_EQ(s.stepInfo.size(), 1u);
  EXPECT_EQ(s.tool.get(), copy->transform().Find("Tools/Brush")->gameObject()->GetComponent<DragDrop>());
  EXPECT_EQ(s.origin.get(), copy->transform().Find("Tools/Brush/Tip"));
  ASSERT_TRUE(s.toolActionAnim && s.toolIdleAnim);
  EXPECT_EQ(s.toolActionAnim->skeletonDataAsset()->name, "spray_bottle");
  EXPECT_FLOAT_EQ(s.toolActionAnim->duration(), 0.6f);
  EXPECT_FALSE(s.toolIntroAnim) << "\"\" is no animation";
  // The template does not mention toolSetupAnim, so this covers a reference that is left out
  // altogether. The parameterised test below splices in exactly this field, which is why it must
  // stay absent from the shared text.
  EXPECT_FALSE(s.toolSetupAnim);
  ASSERT_EQ(s.introAnimData.size(), 1u);
  EXPECT_EQ(s.introAnimData[0].spine.get(), level->character.get());
  EXPECT_EQ(s.introAnimData[0].animation->Animation()->name, "intro");
  EXPECT_TRUE(s.introAnimData[0].isLoop);
  EXPECT_TRUE(s.passTimeFinal);
  // passTimeIntro is not in the template either, so this checks the default, next to
  // passTimeFinal, which is given as true. The zone animation's isLoop further down is likewise
  // left out and expected to be false.
  EXPECT_FALSE(s.passTimeIntro);
  EXPECT_TRUE(s.canSkip);
  ASSERT_EQ(s.changeSlot.size(), 1u);
  EXPECT_EQ(s.changeSlot[0].slotAttachment, "blush");
  EXPECT_TRUE(s.specialStep);

  const MakeupStepInfo* zone = s.stepInfo[0].get();
  EXPECT_FLOAT_EQ(zone->distance, 0.4f);
  EXPECT_FLOAT_EQ(zone->ratio, 0.7f);
  EXPECT_TRUE(zone->hideScratch);
  EXPECT_FALSE(zone->hideFirst);
  EXPECT_EQ(zone->soundType, 2);
  ASSERT_EQ(zone->makeupAnimation.size(), 1u);
  EXPECT_FALSE(zone->makeupAnimation[0].isLoop);
  // No field of the template names a target. The zone has to pick up its child "Point" itself, so
  // renaming that child in the JSON breaks this line.
  EXPECT_EQ(zone->target.get(), copy->transform().Find("Zones/Cheek/Point")) << "found on wake";
}

// Goes beyond reading: the copy is run frame by frame until its step waits for the player. The
// limit of 300 frames keeps a level that gets stuck from hanging the test, and the ASSERT after
// the loop tells the two ways out of it apart.
TEST_F(LevelPrefabTest, AnInstantiatedTemplatePlaysItsStep) {
  auto prefab = engine::Prefab::Parse(Template(), "levels/Level_1");
  ASSERT_NE(prefab, nullptr);
  auto* level = prefab->Instantiate()->GetComponent<LevelMakeUp>();
  for (int i = 0; i < 300 && level->gameState != GameState::IDLE; ++i) Frames(1);
  ASSERT_EQ(level->gameState, GameState::IDLE);
  // The size must have reached its final value by the first IDLE frame; a zoom still under way
  // would fail the comparison.
  EXPECT_FLOAT_EQ(engine::Camera::main()->orthographicSize, 4.0f) << "5 / 1.25";
}

// One spelling of an animation reference and what loading makes of it. The text is placed between
// JSON quotes as it stands, so it must not contain characters that need escaping.
struct BadAnimation {
  std::string text;
  std::string error;  // part of the one error; empty: loads with the field empty
};

class LevelPrefabAnimationTest : public LevelPrefabTest, public testing::WithParamInterface<BadAnimation> {};

// Two outcomes are possible. A badly written reference, or an unknown animation in a known
// skeleton, makes Parse return null with an error. An unknown skeleton costs a warning and leaves
// the field empty, and the template still loads.
TEST_P(LevelPrefabAnimationTest, AnimationReferencesAreCheckedWhenTheTemplateLoads) {
  const BadAnimation c = GetParam();
  std::string error;
  auto prefab = engine::Prefab::Parse(Template(R"(, "toolSetupAnim": ")" + c.text + R"(")"), "levels/Level_1", &error);
  if (c.error.empty()) {
    ASSERT_NE(prefab, nullptr) << error;
    auto* level = prefab->Instantiate()->GetComponent<LevelMakeUp>();
    EXPECT_FALSE(level->stepDatas[0].toolSetupAnim);
    // The count of exactly one covers parsing and instantiating together, so the same reference
    // must not be reported a second time when the copy is made.
    EXPECT_EQ(log_.Count(LogLevel::Warning, "/stepDatas/0/toolSetupAnim: no skeleton \"ghost\""), 1u);
    return;
  }
  EXPECT_EQ(prefab, nullptr);
  // The error has to lead an author to the spot: first component of the root, first step, field
  // name. The reason is checked separately, so its place in the message is free.
  EXPECT_NE(error.find("/components/0/fields/stepDatas/0/toolSetupAnim"), std::string::npos) << error;
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

// In order: no slash at all, nothing before the slash, a known skeleton without that animation,
// and a skeleton that is not loaded. The last is the one case that still loads.
INSTANTIATE_TEST_SUITE_P(Texts, LevelPrefabAnimationTest,
                         testing::Values(BadAnimation{"spray_bottle", "an animation is written \"skeleton/animation\""},
                                         BadAnimation{"/idle", "an animation is written \"skeleton/animation\""},
                                         BadAnimation{"spray_bottle/dance",
                                                      "skeleton \"spray_bottle\" has no animation \"dance\""},
                                         BadAnimation{"ghost/idle", ""}));

}  // namespace
