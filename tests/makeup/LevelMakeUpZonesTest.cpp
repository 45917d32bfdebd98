// The zone pass of each kind of step (drag reach, the 90 % rule, painting and wiping with
// their thresholds, the razor's actions beside the pass) and the common tool action.
#include <gtest/gtest.h>

#include "makeup/LevelMakeUpFixture.h"
#include "platform/skeleton/Skeleton.h"

using namespace makeup_test;
using engine::LogLevel;

namespace {

// Builds on the level fixture for the zone pass. Most tests follow one pattern: make a tool and
// its zones, add a step, play until the level is idle, then put the tool's working point somewhere
// and read the zone flags, the change values, the sounds and the game state.
class LevelZonesTest : public LevelTest {
 protected:
  // A prop skeleton whose "action" animation marks a zone's own reaction.
  engine::SkeletonAnimation* Prop(const std::string& name) {
    GameObject* go = Child(root_, name, {8, 8, 0});
    auto* s = go->AddComponent<engine::SkeletonAnimation>();
    // This is the asset that Anim("spray_bottle", "action") refers to, so the prop can play the
    // reaction that a test gives its zone.
    s->skeletonDataAsset = engine().Service<engine::SkeletonAssets>().Get("spray_bottle");
    return s;
  }
};

// The point x 0.1 lies equally far from A at 0 and B at 0.2, so distance cannot decide which one
// goes first. Only the order of the zones in the step does.
TEST_F(LevelZonesTest, OnlyTheFirstZoneInReachIsTriggeredInAFrame) {
  DragDrop* brush = MakeTool("Brush", {3, -3, 0});
  MakeupStepInfo* a = MakeZone("A", {0, 0, 0});
  MakeupStepInfo* b = MakeZone("B", {0.2f, 0, 0});
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, brush, {a, b});
  PlayToIdle();

  DragWorkingPointTo(brush, {0.1f, 0, 0});  // within 0.5 of both
  EXPECT_TRUE(a->isFinish);
  EXPECT_FALSE(b->isFinish) << "zones after the triggered one wait for a later frame";
  EXPECT_EQ(level_->gameState, GameState::ACTION);
  ASSERT_TRUE(RunUntil([&] { return b->isFinish; }, 1)) << "the tool is still there";
  ASSERT_TRUE(RunUntilState(GameState::FINAL, 1));
}

// Reach counts x and y only, and the limit itself is inside. The second position has a depth of
// 40, so a distance taken in three dimensions would be over 40 and miss.
TEST_F(LevelZonesTest, ReachIsMeasuredInThePlaneAndIncludesTheEdge) {
  DragDrop* brush = MakeTool("Brush", {3, -3, 0});
  MakeupStepInfo* zone = MakeZone("Z", {0, 0, 0});
  zone->distance = 1;
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, brush, {zone});
  PlayToIdle();
  // Just beyond the zone's distance of 1, so the zone must stay open.
  DragWorkingPointTo(brush, {0, 1.01f, 0});
  EXPECT_FALSE(zone->isFinish);
  // The zone finishes after this release, which shows that the pass looks at where the working
  // point is and not at whether the tool is being dragged.
  Release(brush);
  brush->transform()->SetPosition({0, 1.5f, 40});  // working point (0, 1, 40): exactly 1 away, far in depth
  Step();
  EXPECT_TRUE(zone->isFinish);
}

// One row of the share rule. With ten zones each zone is worth 10 %, so reaching 9 is exactly the
// 90 % limit and reaching 8 is one zone short of it.
struct ShareCase {
  MakeupStep step;
  int reached;    // zones the tool reaches, of 10
  bool stepEnds;  // the rest are finished for it
};

// Derives from LevelZonesTest so that the rows can also use Prop.
class LevelNinetyTest : public LevelZonesTest, public testing::WithParamInterface<ShareCase> {};

TEST_P(LevelNinetyTest, FoamAndShampooEndAtNinetyPercentOthersNeedEveryZone) {
  const ShareCase c = GetParam();
  DragDrop* tool = MakeTool("Tool", {4, -4, 0});
  std::vector<MakeupStepInfo*> zones;
  std::vector<engine::SkeletonAnimation*> props;
  for (int i = 0; i < 10; ++i) {
    // Lays the zones out in two rows of five, for example zone 7 at x 7 % 5 - 2 = 0 and y 7 / 5 *
    // 2 = 2. Neighbours are at least 1 apart, beyond the reach of 0.5, so a point on one zone
    // cannot trigger the next.
    zones.push_back(
        MakeZone("Z" + std::to_string(i), {static_cast<float>(i % 5) - 2, static_cast<float>(i / 5) * 2, 0}));
    props.push_back(Prop("Prop" + std::to_string(i)));
    // Each zone gets a prop of its own. With a shared skeleton the test could not tell which zone
    // had reacted.
    zones.back()->makeupAnimation = {{props.back(), Anim("spray_bottle", "action"), false}};
  }
  AddStep(c.step, MakeupStepType::DRAG, tool, zones);
  PlayToIdle();

  DragWorkingPointTo(tool, zones[0]->target->position());
  for (int i = 1; i < c.reached; ++i) {
    // A triggered zone takes the level into its action, and the next zone can only be triggered
    // once the level is idle again. Moving on earlier would make the check below fail.
    ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
    MoveWorkingPointTo(tool, zones[static_cast<size_t>(i)]->target->position());
    ASSERT_TRUE(zones[static_cast<size_t>(i)]->isFinish) << i;
  }
  // The tool never visits the last zone: with 9 reached the loop stops at index 8. If this zone is
  // finished, the share rule did it.
  EXPECT_EQ(zones[9]->isFinish, c.stepEnds);
  EXPECT_EQ(CurrentAnimation(props[9]), c.stepEnds ? "action" : "") << "the tenth zone gets its own action";
  EXPECT_EQ(level_->finishState, c.stepEnds);
  // For the rows that do not end the step, running out of time is the expected result, so the
  // returned flag is compared and not simply required.
  EXPECT_EQ(RunUntilState(GameState::FINAL, 1.5), c.stepEnds);
}

// The first three rows pin the limit from both sides, 9 of 10 ending the step and 8 of 10 not. The
// last two give other treatments the same 9 zones and expect the step to stay open.
INSTANTIATE_TEST_SUITE_P(Treatments, LevelNinetyTest,
                         testing::Values(ShareCase{MakeupStep::FACIAL_FOAM_SPRAY, 9, true},
                                         ShareCase{MakeupStep::SHAMPPOO, 9, true},
                                         ShareCase{MakeupStep::FACIAL_FOAM_SPRAY, 8, false},
                                         ShareCase{MakeupStep::COMB, 9, false},
                                         ShareCase{MakeupStep::FOUNDATION, 9, false}));

// --- Painting in ---

TEST_F(LevelZonesTest, EraseZoneWithRatioZeroIsDoneInTheFirstFrame) {
  DragDrop* puff = MakeTool("Puff", {3, -3, 0});
  MakeupStepInfo* cheek = MakeZone("Cheek", {0, 0, 0}, 20);
  // A ratio of 0 is already met with nothing painted, so the zone is done although the puff still
  // rests far away at (3, -3).
  cheek->ratio = 0;
  AddStep(MakeupStep::BLUSH, MakeupStepType::ERASE, puff, {cheek});
  PlayToIdle();
  Step();  // the first zone pass
  EXPECT_TRUE(cheek->isFinish);
  EXPECT_TRUE(level_->finishState);
  EXPECT_FLOAT_EQ(cheek->sc->progress(), 1) << "the finished picture is shown whole";
  ASSERT_TRUE(RunUntilState(GameState::FINAL, 0.1));
}

// Follows a painting step from rest to its end. currentChange is the mean painted share of the
// zones, and totalChange is the value last acknowledged, which is what decides whether new work is
// heard.
TEST_F(LevelZonesTest, ErasePaintsUnderThePointSoundsOnChangeAndEndsAtTheRatio) {
  DragDrop* sponge = MakeTool("Sponge", {3, -3, 0});
  MakeupStepInfo* left = MakeZone("Left", {-1.5f, 0, 0}, 20);
  MakeupStepInfo* right = MakeZone("Right", {1.5f, 0, 0}, 20);
  left->ratio = right->ratio = 0.3f;
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::ERASE, sponge, {left, right});
  PlayToIdle();
  EXPECT_FLOAT_EQ(level_->currentChange, 0);
  EXPECT_EQ(TimesHeard("danh_kem_nen"), 0) << "resting away from the face changes nothing";

  DragWorkingPointTo(sponge, {-1.5f, 0, 0});
  const float p = left->sc->progress();
  EXPECT_GT(p, 0.05f);
  // Only the left zone has paint on it, so a share of 0.2 there would give a mean of (0.2 + 0) / 2
  // = 0.1.
  EXPECT_NEAR(level_->currentChange, p / 2, 1e-6) << "the mean painted share over the zones";
  EXPECT_FLOAT_EQ(level_->totalChange, level_->currentChange);
  EXPECT_EQ(TimesHeard("danh_kem_nen"), 1);
  EXPECT_EQ(level_->gameState, GameState::IDLE) << "rub steps stay idle while the player works";

  Run(1.0);  // held still: no change, no new clip after the first one ended
  EXPECT_EQ(TimesHeard("danh_kem_nen"), 1);
  EXPECT_FALSE(left->isFinish);

  // Sweeps 0.9 to each side of the left zone's centre. The sweep may run on after the zone is
  // done, because the right zone keeps the step open.
  for (float x = -2.4f; x <= -0.6f; x += 0.2f)
    for (float y = -0.9f; y <= 0.9f; y += 0.3f) MoveWorkingPointTo(sponge, {x, y, 0});
  EXPECT_TRUE(left->isFinish);
  EXPECT_FALSE(right->isFinish);
  EXPECT_GT(TimesHeard("danh_kem_nen"), 1) << "the clip starts again while the work goes on";
  EXPECT_FALSE(level_->finishState);

  // Unlike the left sweep, this one stops painting as soon as its zone is done, since that also
  // ends the step.
  for (float x = 0.6f; x <= 2.4f; x += 0.2f)
    for (float y = -0.9f; y <= 0.9f && !right->isFinish; y += 0.3f) MoveWorkingPointTo(sponge, {x, y, 0});
  EXPECT_TRUE(level_->finishState);
  // The ratio was only 0.3, so finishing must have filled in the part that was never rubbed.
  EXPECT_FLOAT_EQ(left->sc->progress(), 1);
  EXPECT_FLOAT_EQ(right->sc->progress(), 1);
}

// --- Wiping away ---

TEST_F(LevelZonesTest, RestoreCountsAProgressOfExactlyZeroAsNotMeasured) {
  DragDrop* pad = MakeTool("Pad", {3, -3, 0});
  MakeupStepInfo* spot = MakeZone("Spot", {0, 0, 0}, 4, 50);  // one dab wipes it all: progress 0
  spot->ratio = 0.5f;
  AddStep(MakeupStep::CLEAR_MASK, MakeupStepType::RESTORE, pad, {spot});
  PlayToIdle();
  EXPECT_FLOAT_EQ(spot->sc->progress(), 1) << "a restore step starts with the picture shown";
  DragWorkingPointTo(pad, {0, 0, 0});
  EXPECT_FLOAT_EQ(spot->sc->progress(), 0);
  // The wiped share is 1, well over the ratio of 0.5, and still the zone stays open for as long as
  // its progress reads exactly 0.
  Run(0.5);
  EXPECT_FALSE(spot->isFinish);
  EXPECT_FALSE(level_->finishState);
  // The change value does count the zero, as 1 - 0 = 1. Only the check that finishes the zone
  // passes over it.
  EXPECT_FLOAT_EQ(level_->currentChange, 1);
}

// In a restore step the change is the share wiped away, 1 minus the progress. It is acknowledged,
// with a sound, only once it has moved more than 0.1 from totalChange.
TEST_F(LevelZonesTest, RestoreSoundsOnlyInStepsOfATenthAndFadesWhatIsLeftAtTheEnd) {
  DragDrop* pad = MakeTool("Pad", {-3, 0.5f, 0});  // working point at (-3, 0), level with the zone
  MakeupStepInfo* mask = MakeZone("Mask", {0, 0, 0}, 20, 3);
  mask->ratio = 0.6f;  // done below 40 % shown
  AddStep(MakeupStep::CLEAR_MASK, MakeupStepType::RESTORE, pad, {mask});
  PlayToIdle();

  DragWorkingPointTo(pad, {-0.9f, 0, 0});  // the stroke just reaches the left edge
  EXPECT_GT(level_->currentChange, 0);
  EXPECT_LT(level_->currentChange, 0.1f);
  EXPECT_EQ(TimesHeard("bot_bien_lau_mat"), 0);
  EXPECT_FLOAT_EQ(level_->totalChange, 0) << "not acknowledged below the threshold";
  // Creeps in steps of 0.05 and stops at the first change above 0.1, so exactly one sound is due.
  // Larger strokes could pass several thresholds.
  for (float x = -0.9f; x <= 0.9f && level_->currentChange <= 0.1f; x += 0.05f) MoveWorkingPointTo(pad, {x, 0, 0});
  EXPECT_EQ(TimesHeard("bot_bien_lau_mat"), 1);
  EXPECT_FLOAT_EQ(level_->totalChange, level_->currentChange);

  // Both loops stop the moment the zone is done, so that part of the picture is still there for
  // the fade checks.
  for (float y = -0.9f; y <= 0.9f && !mask->isFinish; y += 0.3f)
    for (float x = -0.9f; x <= 0.9f && !mask->isFinish; x += 0.2f) MoveWorkingPointTo(pad, {x, y, 0});
  ASSERT_TRUE(mask->isFinish);
  EXPECT_GT(level_->currentChange, 0.6f);
  EXPECT_LT(level_->currentChange, 1.0f) << "finished while some of the picture still showed";
  EXPECT_TRUE(level_->finishState) << "in the same frame";
  // What is left does not vanish in one frame: it fades, then the picture is wiped clean.
  const float left = mask->sc->progress();
  EXPECT_GT(left, 0);
  Run(0.2);
  // Only the colour's alpha falls during the fade, while the progress stays as it was. When the
  // fade ends the progress drops to 0 and the alpha goes back to 1.
  EXPECT_FLOAT_EQ(mask->sc->progress(), left);
  EXPECT_GT(mask->sc->color.a, 0.2f);
  EXPECT_LT(mask->sc->color.a, 0.8f) << "half way through the fade";
  Run(0.3);
  EXPECT_FLOAT_EQ(mask->sc->progress(), 0);
  EXPECT_FLOAT_EQ(mask->sc->color.a, 1) << "the picture keeps its own colour for whoever shows it again";
}

// --- The razor ---

TEST_F(LevelZonesTest, RazorStartsOneActionPerZoneAndTakesProgressSilentlyWhileTheyRun) {
  DragDrop* razor = MakeTool("Razor", {3, -3, 0});
  MakeupStepInfo* chin = MakeZone("Chin", {0, -1, 0}, 20);
  MakeupStepInfo* lip = MakeZone("Lip", {0, 1.5f, 0}, 20);
  // The ratio is high and the lip is never touched, so the step cannot end while the razor's
  // rounds are being observed.
  chin->ratio = lip->ratio = 0.95f;
  MakeupStepData& shave = AddStep(MakeupStep::RAZOR, MakeupStepType::ERASE, razor, {chin, lip});
  shave.toolActionAnim = Anim("spray_bottle", "action");  // 0.6 s
  PlayToIdle();
  // Drops the lines logged while the level was starting, since the warnings are counted exactly
  // further down.
  log_.Clear();

  DragWorkingPointTo(razor, {0, -1, 0});
  // This flag stays set while a round of razor actions runs, and changes made meanwhile start no
  // further round. The game state does not show it, because the level stays idle throughout.
  EXPECT_TRUE(level_->actionInScratch);
  EXPECT_EQ(TimesHeard("cao_rau"), 1);
  EXPECT_EQ(CurrentAnimation(razor->SkeletonAnim()), "action");
  EXPECT_FALSE(razor->isLock) << "the player keeps shaving";
  const double started = Now();

  // Keeps shaving during the 0.6 s action. totalChange follows every stroke without another sound,
  // so no backlog of change is left over when the round ends.
  for (float x = -0.9f; x <= 0.9f; x += 0.3f) {
    MoveWorkingPointTo(razor, {x, -0.8f, 0});
    EXPECT_FLOAT_EQ(level_->totalChange, level_->currentChange) << "acknowledged silently";
  }
  EXPECT_EQ(TimesHeard("cao_rau"), 1);
  EXPECT_EQ(level_->gameState, GameState::IDLE);

  ASSERT_TRUE(RunUntil([&] { return !level_->actionInScratch; }, 2));
  EXPECT_NEAR(Now() - started, 0.7 + kFrame, kSlack) << "0.6 s action, then 0.1 s";
  // Each zone's action sets the level back to idle although it never left that state, which logs
  // this warning. Two zones therefore leave two lines, and the count serves to show how many
  // actions ran.
  EXPECT_EQ(log_.Count(LogLevel::Warning, "[STATE] ERROR: IDLE to IDLE"), 2u) << "one action per zone";

  MoveWorkingPointTo(razor, {0.5f, -1.2f, 0});
  EXPECT_TRUE(level_->actionInScratch) << "the next change starts the next round";
}

// --- The common action ---

TEST_F(LevelZonesTest, ActionWithoutAToolSkeletonWaitsForTheZoneAnimations) {
  DragDrop* stick = MakeTool("Stick", {3, -3, 0}, false);
  MakeupStepInfo* zone = MakeZone("Z", {0, 0, 0});
  zone->makeupAnimation = {{character_, Anim("girl", "ouch"), false}};  // 0.8 s
  // The second zone stays out of reach and keeps the step open. Without it the level would go on
  // to its end and not return to idle.
  MakeupStepData& s = AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, stick, {zone, MakeZone("Z2", {2, 2, 0})});
  // There is no skeleton to play this on, so its 0.6 s do not count and the wait is the 0.8 s of
  // the zone's animation.
  s.toolActionAnim = Anim("spray_bottle", "action");
  PlayToIdle();
  DragWorkingPointTo(stick, {0, 0, 0});
  const double action = Now();
  EXPECT_EQ(TimesHeard("danh_kem_nen"), 1);
  EXPECT_FALSE(character_->AnimationState()->GetCurrent(0)->loop);
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
  EXPECT_NEAR(Now() - action, 0.8 + kFrame, kSlack);
}

// Fault: the eyelash step showed nothing; what a drag zone adds (its picture under a mask)
// now starts hidden and shows as soon as that zone's action has played, zone by zone.
TEST_F(LevelZonesTest, ADragZonesPictureShowsWhenThatZoneIsTreated) {
  DragDrop* tweezers = MakeTool("Tweezers", {3, -3, 0}, false);
  MakeupStepInfo* left = MakeZone("LashL", {-1, 0, 0}, 10);
  MakeupStepInfo* right = MakeZone("LashR", {1, 0, 0}, 10);
  left->makeupAnimation = {{character_, Anim("girl", "ouch"), false}};  // 0.8 s
  AddStep(MakeupStep::EYESLASHES, MakeupStepType::DRAG, tweezers, {left, right});
  PlayToIdle();
  EXPECT_FLOAT_EQ(Mask(left)->progress(), 0) << "nothing shows before the tool gets there";
  DragWorkingPointTo(tweezers, {-1, 0, 0});
  // Still inside the 0.8 s action, so a picture shown at the moment of the trigger would be caught
  // here.
  Run(0.5);
  EXPECT_FLOAT_EQ(Mask(left)->progress(), 0) << "the action is still playing";
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
  EXPECT_FLOAT_EQ(Mask(left)->progress(), 1);
  EXPECT_FLOAT_EQ(Mask(right)->progress(), 0) << "the step is not over: the other lash is still to do";
}

// One row of the pose rule. A time of a single frame means that the level does not wait for the
// action at all.
struct PoseCase {
  MakeupStep step;
  bool backToIdle;  // the tool returns to its idle animation after the action
  double seconds;   // until the level is back in IDLE
};

// Runs each PoseCase on the zone fixture.
class LevelPoseTest : public LevelZonesTest, public testing::WithParamInterface<PoseCase> {};

// The second zone is never reached, so the level comes back to idle and the tool's pose can be
// read there.
TEST_P(LevelPoseTest, TheToolReturnsToIdleExceptForBotoxAndActionsThatDoNotWait) {
  const PoseCase c = GetParam();
  DragDrop* tool = MakeTool("Tool", {3, -3, 0});
  MakeupStepData& s =
      AddStep(c.step, MakeupStepType::DRAG, tool, {MakeZone("Z", {0, 0, 0}), MakeZone("Z2", {2, 2, 0})});
  s.toolActionAnim = Anim("spray_bottle", "action");
  s.toolIdleAnim = Anim("spray_bottle", "idle");
  PlayToIdle();
  DragWorkingPointTo(tool, {0, 0, 0});
  const double action = Now();
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
  EXPECT_NEAR(Now() - action, c.seconds, kSlack);
  Step();
  // "action" has two meanings here. The botox tool has played its 0.6 s and keeps that animation,
  // while the comb's has only just begun, as the level was idle again after one frame.
  EXPECT_EQ(CurrentAnimation(tool->SkeletonAnim()), c.backToIdle ? "idle" : "action");
}

INSTANTIATE_TEST_SUITE_P(Treatments, LevelPoseTest,
                         testing::Values(PoseCase{MakeupStep::FOUNDATION, true, 0.6 + kFrame},
                                         PoseCase{MakeupStep::BOTOX, false, 0.6 + kFrame},
                                         PoseCase{MakeupStep::COMB, false, kFrame}));  // ToolFacial: doNotWait

TEST_F(LevelZonesTest, HideToolBeforeNextStepHidesItHalfASecondInAndShowsItAtTheEnd) {
  DragDrop* tool = MakeTool("Tool", {3, -3, 0});
  MakeupStepInfo* zone = MakeZone("Z", {0, 0, 0});
  zone->hideToolBeforeNextStep = true;
  zone->makeupAnimation = {{character_, Anim("girl", "ouch"), false}};  // 0.8 s
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, tool, {zone, MakeZone("Z2", {2, 2, 0})});
  PlayToIdle();
  DragWorkingPointTo(tool, {0, 0, 0});
  // The checks at 0.45 s and 0.55 s enclose the half second at which the tool is hidden. The 0.8 s
  // animation keeps the action running past both.
  Run(0.45);
  EXPECT_TRUE(tool->gameObject()->activeSelf());
  Run(0.1);
  EXPECT_FALSE(tool->gameObject()->activeSelf());
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 1));
  EXPECT_TRUE(tool->gameObject()->activeSelf());
}

TEST_F(LevelZonesTest, TheSpecialStepPlayedLastAppliesItsSlotsJustAfterItsAction) {
  DragDrop* tool = MakeTool("Tool", {3, -3, 0});
  MakeupStepInfo* zone = MakeZone("Z", {0, 0, 0});
  level_->hasSpecialStep = true;
  // The empty attachment name clears the slot, so the bow disappears once the change is applied.
  level_->setupForSpecial = {{"bow", ""}};
  AddStep(MakeupStep::BRACE, MakeupStepType::DRAG, tool, {zone, MakeZone("Z2", {2, 2, 0})}).specialStep = true;
  PlayToIdle();
  // Neither the step nor the zone has an animation, so the action is over almost at once. The bow
  // is still there in the frame of the trigger and gone 0.07 s later.
  DragWorkingPointTo(tool, {0, 0, 0});
  EXPECT_NE(character_->Skeleton()->FindSlot("bow")->attachment, nullptr);
  Run(0.07);
  EXPECT_EQ(character_->Skeleton()->FindSlot("bow")->attachment, nullptr);
}

// The step has neither tool nor zones, so nothing can finish it. Two seconds of idling stand in
// for the endless wait.
TEST_F(LevelZonesTest, AnAutomaticStepOtherThanTheCucumberWaitsForever) {
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::AUTO, nullptr, {});
  PlayToIdle();
  Run(2);
  EXPECT_EQ(level_->gameState, GameState::IDLE);
  EXPECT_FALSE(level_->finishState);
}

}  // namespace
