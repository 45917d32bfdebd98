// The treatments with routines of their own: snapping onto the spot, the pimple tool gliding
// home, taking the zone's skin, hiding the tool, fading the lens parts, the razor's spawner
// and the cucumber's countdown.
#include <gtest/gtest.h>

#include "makeup/LevelMakeUpFixture.h"
#include "platform/skeleton/Skeleton.h"
#include "play/AutoSpawnObject.h"
#include "play/ContactLens.h"
#include "play/TextMesh.h"
#include "play/TimerGamePlay.h"

using namespace makeup_test;
using engine::LogLevel;

namespace {

class LevelToolsTest : public LevelTest {
 protected:
  // A zone at `at` whose target has a child at `landing` (local to the target).
  MakeupStepInfo* ZoneWithLanding(const std::string& name, Vector3 at, Vector3 landing) {
    MakeupStepInfo* zone = MakeZone(name, at);
    // The first child of a zone is its target, and the routines that use a landing point take the
    // target's first child, so the point must hang below the target and not below the zone.
    Child(zone->transform()->GetChild(0)->gameObject(), "Landing", landing);
    return zone;
  }
  static float Gap(Vector3 a, Vector3 b) { return Vector3::Distance(a, b); }
};

// One gliding routine: how long the tool takes to settle and which transform its working point
// must reach.
struct SnapCase {
  MakeupStep step;
  double snapSeconds;
  bool ontoLanding;  // the target's first child, else the target itself
};

class LevelSnapTest : public LevelToolsTest, public testing::WithParamInterface<SnapCase> {};

TEST_P(LevelSnapTest, TheToolIsLockedAndItsWorkingPointLandsOnTheSpot) {
  const SnapCase c = GetParam();
  DragDrop* tool = MakeTool("Tool", {3, -3, 0});
  MakeupStepInfo* zone = ZoneWithLanding("Zone", {0, 0, 0}, {0.1f, 0.2f, 0});
  zone->makeupAnimation = {{character_, Anim("girl", "sad"), false}};  // 2 s
  // The second zone stays untouched and keeps the step unfinished, so the level returns to IDLE
  // after the action and the unlocking can be seen there.
  AddStep(c.step, MakeupStepType::DRAG, tool, {zone, MakeZone("Other", {2, 2, 0})});
  PlayToIdle();

  // The finger stops beside the spot on purpose, about 0.36 from the target and 0.45 from the
  // landing point. That is close enough to trigger the action and far enough to tell a glide from
  // a jump.
  DragWorkingPointTo(tool, {0.3f, -0.2f, 0});
  ASSERT_EQ(level_->gameState, GameState::ACTION);
  EXPECT_TRUE(tool->isLock);
  const Vector3 spot = c.ontoLanding ? zone->target->GetChild(0)->position() : zone->target->position();
  Step(2);
  EXPECT_GT(Gap(Tip(tool)->position(), spot), 0.01f) << "a glide, not a jump";
  // Together with the two frames already run, this passes the end of the glide.
  Run(c.snapSeconds);
  EXPECT_LT(Gap(Tip(tool)->position(), spot), 1e-3f);
  // The finger goes about 2.8 away from the target, so a tool that still followed it would miss
  // the 0.6 limit by far.
  MoveWorkingPointTo(tool, {-2, -2, 0});
  EXPECT_LT(Gap(Tip(tool)->position(), spot), 0.6f) << "the finger is ignored while locked";

  ASSERT_TRUE(RunUntilState(GameState::IDLE, 4));
  EXPECT_FALSE(tool->isLock);
}

// The pimple tool is the exception: it settles in 0.1 s and on the target itself, while the others
// take 0.5 s and use the landing point.
INSTANTIATE_TEST_SUITE_P(Routines, LevelSnapTest,
                         testing::Values(SnapCase{MakeupStep::PIMPLE_POPPING, 0.1, false},
                                         SnapCase{MakeupStep::LICE_SPRAY, 0.5, true},
                                         SnapCase{MakeupStep::MAGGOTS_TWEEZERS, 0.5, true},
                                         SnapCase{MakeupStep::LIP_SKIN, 0.5, true},
                                         SnapCase{MakeupStep::LIPOSUCTION, 0.5, true}));

// The tool's way home and the pop run side by side: the tool is back after about 1.1 s while the
// animation lasts 2 s, so the action ends with the animation and not with the tool.
TEST_F(LevelToolsTest, PimpleToolJumpsOnThenGlidesHomeWhileThePopPlays) {
  DragDrop* needle = MakeTool("Needle", {3, -3, 0});
  MakeupStepInfo* pimple = MakeZone("Pimple", {0, 0, 0});
  pimple->makeupAnimation = {{character_, Anim("girl", "sad"), false}};  // 2 s
  AddStep(MakeupStep::PIMPLE_POPPING, MakeupStepType::DRAG, needle, {pimple, MakeZone("Other", {2, 2, 0})});
  PlayToIdle();
  // Read after the level has become idle and before the drag, so it is the place the tool has to
  // come back to.
  const Vector3 home = needle->transform()->position();

  DragWorkingPointTo(needle, {0.2f, 0.2f, 0});
  const double popped = Now();
  Run(0.12);
  EXPECT_LT(Gap(Tip(needle)->position(), pimple->target->position()), 1e-3f);
  // The time is now 0.57 s, just short of the 0.6 s at which the 0.1 s jump and the 0.5 s wait are
  // over.
  Run(0.45);
  EXPECT_LT(Gap(Tip(needle)->position(), pimple->target->position()), 1e-3f) << "it waits 0.5 s on the pimple";
  ASSERT_TRUE(RunUntil([&] { return Gap(needle->transform()->position(), home) < 1e-3f; }, 1));
  EXPECT_NEAR(Now() - popped, 1.1, kSlack) << "0.1 s jump, 0.5 s wait, 0.5 s glide";
  EXPECT_EQ(CurrentAnimation(character_), "sad") << "the pop goes on";
  EXPECT_EQ(level_->gameState, GameState::ACTION);
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
  // 0.1 s of jump and 2 s of animation make 2.1 s, and the change back to IDLE may take one frame
  // more.
  EXPECT_NEAR(Now() - popped, 2.1 + kFrame, kSlack);
}

// The checks stand on both sides of two moments. The tool hides at 0.5 s, tested at 0.45 and 0.55,
// and returns at 1.3 s, which is the snap plus the 0.8 s animation, tested at 1.25 and 1.35.
TEST_F(LevelToolsTest, LiceSprayWithHideToolHidesItHalfASecondInUntilTheActionEnds) {
  DragDrop* spray = MakeTool("Spray", {3, -3, 0});
  MakeupStepInfo* hair = ZoneWithLanding("Hair", {0, 2, 0}, {});
  hair->hideToolBeforeNextStep = true;
  hair->makeupAnimation = {{character_, Anim("girl", "ouch"), false}};  // 0.8 s, after the 0.5 s snap
  AddStep(MakeupStep::LICE_SPRAY, MakeupStepType::DRAG, spray, {hair, MakeZone("Other", {2, -2, 0})});
  PlayToIdle();
  DragWorkingPointTo(spray, {0, 2, 0});
  Run(0.45);
  EXPECT_TRUE(spray->gameObject()->activeSelf());
  Run(0.1);
  EXPECT_FALSE(spray->gameObject()->activeSelf());
  Run(0.7);
  EXPECT_FALSE(spray->gameObject()->activeSelf());
  Run(0.1);
  EXPECT_TRUE(spray->gameObject()->activeSelf()) << "shown again when the action ends (1.3 s)";
}

// A zone set up without a landing point must not block the player: the error names the routine and
// the zone, and the step still reaches its end.
TEST_F(LevelToolsTest, ALandingZoneWithoutItsPointIsLoggedAndTheStepGoesOn) {
  DragDrop* spray = MakeTool("Spray", {3, -3, 0});
  MakeupStepInfo* hair = MakeZone("Hair", {0, 2, 0});  // its target has no child
  AddStep(MakeupStep::LICE_SPRAY, MakeupStepType::DRAG, spray, {hair});
  PlayToIdle();
  DragWorkingPointTo(spray, {0, 2, 0});
  EXPECT_EQ(log_.Count(LogLevel::Error, "[LevelMakeUp] ToolLiceSpray: the target of zone Hair has no child"), 1u);
  ASSERT_TRUE(RunUntilState(GameState::FINAL, 2));
}

// On each pick the tweezers take over the skin of the skeleton that the zone animates, so the tool
// shows the maggot it holds.
TEST_F(LevelToolsTest, TweezersTakeTheSkinOfEachMaggotTheyPick) {
  DragDrop* tweezers = MakeTool("Tweezers", {3, -3, 0});
  std::vector<MakeupStepInfo*> zones;
  // The middle maggot differs from its neighbours, so the tool has to change its skin on each
  // pick, away from pink and back to it.
  const std::vector<std::string> skins = {"pink", "", "pink"};
  for (size_t i = 0; i < skins.size(); ++i) {
    // The maggots stand apart from their zones, at (5, 5). The skin can be found only through the
    // skeleton named in the zone's animation entry.
    GameObject* maggot = Child(root_, "Maggot" + std::to_string(i), {5, 5, 0});
    auto* s = maggot->AddComponent<engine::SkeletonAnimation>();
    s->skeletonDataAsset = engine().Service<engine::SkeletonAssets>().Get("spray_bottle");
    s->initialSkinName = skins[i];
    // The zones lie in a row at x = -1.5, 0 and 1.5.
    zones.push_back(ZoneWithLanding("Zone" + std::to_string(i), {static_cast<float>(i) * 1.5f - 1.5f, 0, 0}, {}));
    zones.back()->makeupAnimation = {{s, Anim("spray_bottle", "action"), false}};
  }
  AddStep(MakeupStep::MAGGOTS_TWEEZERS, MakeupStepType::DRAG, tweezers, zones);
  PlayToIdle();
  engine::Skeleton* skeleton = tweezers->SkeletonAnim()->Skeleton();
  // The label slot is changed before each pick. Without that, the check for the setup pose would
  // pass even if the slots were never reset with the skin.
  skeleton->SetAttachment("label", "");

  const std::vector<std::string> expected = {"pink", "default", "pink"};
  for (size_t i = 0; i < zones.size(); ++i) {
    // The first pick takes hold of the tool; the later ones move it on, since it is never
    // released.
    if (i == 0)
      DragWorkingPointTo(tweezers, zones[i]->target->position());
    else
      MoveWorkingPointTo(tweezers, zones[i]->target->position());
    ASSERT_TRUE(zones[i]->isFinish) << i;
    // A skeleton without a skin of its own counts as showing the default one.
    EXPECT_EQ(skeleton->skin() ? skeleton->skin()->name : "default", expected[i]) << i;
    EXPECT_NE(skeleton->FindSlot("label")->attachment, nullptr) << "slots back to their setup pose";
    ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
    skeleton->SetAttachment("label", "");
  }
}

// Read the flag with care: for face painting the tool is hidden during the action in both cases,
// and a set flag is what brings it back afterwards.
struct HideCase {
  bool hideToolBeforeNextStep;
  bool shownAfter;
};

class LevelHideToolTest : public LevelToolsTest, public testing::WithParamInterface<HideCase> {};

// No time passes between the drag and the first check, so the hiding belongs to the start of the
// action and not to a later frame.
TEST_P(LevelHideToolTest, FacePaintingHidesTheToolAtOnceAndKeepsItHidden) {
  DragDrop* brush = MakeTool("Brush", {3, -3, 0});
  MakeupStepInfo* cheek = MakeZone("Cheek", {0, 0, 0});
  cheek->hideToolBeforeNextStep = GetParam().hideToolBeforeNextStep;
  cheek->makeupAnimation = {{character_, Anim("girl", "ouch"), false}};
  // The other zone keeps the step open, so the tool is judged in the same step and not after a
  // change to the next one.
  AddStep(MakeupStep::FACEPAINTING, MakeupStepType::DRAG, brush, {cheek, MakeZone("Other", {2, 2, 0})});
  PlayToIdle();
  DragWorkingPointTo(brush, {0, 0, 0});
  EXPECT_FALSE(brush->gameObject()->activeSelf());
  EXPECT_TRUE(brush->isLock);
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
  EXPECT_FALSE(brush->isLock);
  EXPECT_EQ(brush->gameObject()->activeSelf(), GetParam().shownAfter);
}

INSTANTIATE_TEST_SUITE_P(HideToolBeforeNextStep, LevelHideToolTest,
                         testing::Values(HideCase{false, false}, HideCase{true, true}));

TEST_F(LevelToolsTest, LensToolFadesItsPartsWhenTheLensIsFitted) {
  auto* lens = MakeTool<ContactLens>("Lens", {3, -3, 0});
  // Makes a child of the tool with its own sprite, so each part can fade separately.
  auto part = [&](const char* name) {
    auto* sprite = Child(lens->gameObject(), name)->AddComponent<engine::SpriteRenderer>();
    return sprite;
  };
  engine::SpriteRenderer* body = part("Body");
  lens->lenMain = {body};
  lens->lenFront = part("Front");
  lens->lenBack = part("Back");
  MakeupStepInfo* eye = MakeZone("Eye", {0, 1, 0});
  AddStep(MakeupStep::CONTACT_LENS, MakeupStepType::DRAG, lens, {eye, MakeZone("Other", {2, -2, 0})});
  PlayToIdle();
  DragWorkingPointTo(lens, {0, 1, 0});
  EXPECT_TRUE(lens->isLock);
  // Halfway through, the sprite must be partly transparent, which rules out a sudden switch. At
  // 1.1 s the object must be inactive, not merely invisible.
  Run(0.5);
  EXPECT_GT(body->color.a, 0.2f);
  EXPECT_LT(body->color.a, 0.8f);
  Run(0.6);
  EXPECT_FALSE(body->gameObject()->activeSelf());
  EXPECT_EQ(TimesHeard("deo_contact_lens"), 1);
}

// The spawner sits on the tool's own object and is switched by the level: off in idle, on when the
// razor touches the zone, and off again once the scratch action is over.
TEST_F(LevelToolsTest, RazorSpawnsWhileItsActionRuns) {
  DragDrop* razor = MakeTool("Razor", {3, -3, 0});
  auto* spawner = razor->gameObject()->AddComponent<AutoSpawnObject>();
  MakeupStepInfo* chin = MakeZone("Chin", {0, -1, 0}, 20);
  chin->ratio = 0.99f;
  AddStep(MakeupStep::RAZOR, MakeupStepType::ERASE, razor, {chin}).toolActionAnim = Anim("spray_bottle", "action");
  PlayToIdle();
  EXPECT_FALSE(spawner->isSpawning);
  DragWorkingPointTo(razor, {0, -1, 0});
  EXPECT_TRUE(spawner->isSpawning);
  // The flag is the level's own sign that the tool's action is running, so the spawner is checked
  // at the very frame it clears.
  ASSERT_TRUE(RunUntil([&] { return !level_->actionInScratch; }, 2));
  EXPECT_FALSE(spawner->isSpawning);
}

// Follows the countdown by its text: 3 at the start, then 2 and 1 after a second each, then the
// bell in place of the number for one more second, about 4 s in all.
TEST_F(LevelToolsTest, CucumberCountsThreeTwoOneRingsAndEndsTheStep) {
  GameObject* timerObject = Child(root_, "Timer");
  auto* timer = timerObject->AddComponent<TimerGamePlay>();
  auto* text = Child(timerObject, "Count")->AddComponent<TextMesh>();
  GameObject* bell = Child(timerObject, "Bell");
  timer->text = text;
  timer->bell = bell;
  // Starts hidden, because showing the timer is part of what the step's action has to do.
  timerObject->SetActive(false);
  // An AUTO step has no tool and no zones; it moves to ACTION by itself on the frame after it
  // becomes idle.
  AddStep(MakeupStep::CUCUMBER, MakeupStepType::AUTO, nullptr, {}).timerGamePlay = timer;
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAW, nullptr, {MakeZone("Lip", {})});

  PlayToIdle();
  Step();
  ASSERT_EQ(level_->gameState, GameState::ACTION);
  const double started = Now();
  EXPECT_TRUE(timerObject->activeSelf());
  EXPECT_EQ(text->text, "3");
  EXPECT_EQ(TimesHeard("dem_nguoc_3s"), 1);
  // The extra 0.02 s carries over to the later checks, which fall at 2.02 and 3.02 s, each just
  // past a change of the text.
  Run(1.02);
  EXPECT_EQ(text->text, "2");
  Run(1.0);
  EXPECT_EQ(text->text, "1");
  Run(1.0);
  EXPECT_TRUE(bell->activeSelf());
  EXPECT_FALSE(text->gameObject()->activeSelf());
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
  EXPECT_NEAR(Now() - started, 4.0, kSlack);
  EXPECT_FALSE(timerObject->activeSelf());
  // The action may not go straight to FINAL, so the level returns to IDLE with this flag set, and
  // the next frame makes the request for FINAL.
  EXPECT_TRUE(level_->finishState);
  Step();
  EXPECT_EQ(level_->gameState, GameState::FINAL) << "the step ends on the next frame";
}

}  // namespace
