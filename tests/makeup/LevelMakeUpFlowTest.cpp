// The flow of one step and of a whole level: setup, the intro's zoom, animations and tool
// fall, the final phase, moving on (with or without a between-step advert) and the win
// sequence, with their timings on the engine's clock.
#include <gtest/gtest.h>

#include "data/StageData.h"
#include "makeup/LevelMakeUpFixture.h"
#include "platform/skeleton/Skeleton.h"

using namespace makeup_test;

namespace {

// Plays levels frame by frame and checks game state, camera size, animations, tools, sounds and
// posted events against the engine's clock. A test adds tools, zones and steps while the root is
// inactive, wakes the level with StartLevel or PlayToIdle, then moves the finger to bring a tool's
// working point onto a zone's target. Expected times add up the parts of a phase plus a frame or
// so of hand-over, with kSlack as tolerance. Parameterised fixtures run one scenario over several
// cases, and lambdas put into LevelServices supply stage progress, advert readiness and screen
// sizes.
class LevelFlowTest : public LevelTest {
 protected:
  // Returns null when the slot shows nothing. The slot must exist and the skeleton be built,
  // because neither pointer is checked here.
  const engine::Attachment* Shown(const char* slot) { return character_->Skeleton()->FindSlot(slot)->attachment; }
};

TEST_F(LevelFlowTest, SetupHidesToolsAndFirstZonesStopsTrackedSoundsAndPostsHideSplash) {
  DragDrop* brush = MakeTool("Brush", {3, -3, 0});
  DragDrop* razor = MakeTool("Razor", {-3, -3, 0});
  MakeupStepInfo* cheek = MakeZone("Cheek", {0, 0, 0}, 20);
  MakeupStepInfo* chin = MakeZone("Chin", {0, -1, 0}, 20);
  MakeupStepInfo* lip = MakeZone("Lip", {0, -2, 0});
  MakeupStepInfo* kept = MakeZone("Kept", {1, -2, 0});
  MakeupStepInfo* brow = MakeZone("Brow", {0, 2, 0});
  kept->hideFirst = false;
  // Both masks start with input on, so finding it off after setup shows that setup switched it
  // off.
  Mask(chin)->inputEnabled = true;
  Mask(cheek)->inputEnabled = true;
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::ERASE, brush, {cheek});
  AddStep(MakeupStep::RAZOR, MakeupStepType::ERASE, razor, {chin, lip, kept});
  // Clearing isHideFirst here keeps Brow visible, but the brush is still expected to be hidden
  // because step 0 uses it too.
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, brush, {brow}).isHideFirst = false;
  Step();  // the sound player starts
  SoundManager::PlayBattle("xit_nuoc", true);
  ASSERT_TRUE(Playing("xit_nuoc"));

  StartLevel();
  Step();
  EXPECT_FALSE(Playing("xit_nuoc")) << "a level starts with every tracked sound stopped";
  EXPECT_TRUE(brush->gameObject()->activeSelf()) << "nothing is hidden before 0.3 s";

  // 0.32 s rounds to 19 frames, about 0.317 s, which is just past the 0.3 s mark at which setup
  // hides things.
  Run(0.32);
  EXPECT_FALSE(brush->gameObject()->activeSelf());
  EXPECT_FALSE(razor->gameObject()->activeSelf());
  EXPECT_TRUE(brush->isLock && razor->isLock);
  EXPECT_FALSE(chin->gameObject()->activeSelf());
  EXPECT_FALSE(lip->gameObject()->activeSelf());
  EXPECT_TRUE(kept->gameObject()->activeSelf()) << "hideFirst cleared";
  EXPECT_TRUE(brow->gameObject()->activeSelf()) << "its step's isHideFirst is cleared";
  EXPECT_FALSE(chin->sc->inputEnabled);
  // Step 0 is prepared at once: its zone shown again, its mask cleared for painting.
  EXPECT_TRUE(cheek->gameObject()->activeSelf());
  EXPECT_FALSE(cheek->sc->inputEnabled);
  // An ERASE step rubs its picture in, so its mask runs in Restore mode and starts at progress 0,
  // with nothing shown yet.
  EXPECT_EQ(cheek->sc->mode, engine::ScratchMode::Restore);
  EXPECT_FLOAT_EQ(cheek->sc->progress(), 0);
  EXPECT_EQ(level_->gameState, GameState::NONE);
  EXPECT_FALSE(level_->isSetup) << "no saved progress: setup is over";

  ASSERT_TRUE(RunUntil([&] { return IndexOf("HideSplash") < posted_.size(); }, 1));
  // Now() is the engine's absolute time, not the time since StartLevel, so the expected value also
  // covers the frame stepped before the level woke. More frames up front would shift it.
  EXPECT_NEAR(Now(), 0.6 + 2 * kFrame, kSlack);
  EXPECT_EQ(level_->gameState, GameState::INTRO) << "the level's own handler requested the intro";
}

TEST_F(LevelFlowTest, IntroZoomsPlaysTheIntroDropsTheToolAndHandsOverToIdle) {
  // A home far to the side or low down would make the screen fit stop the zoom short of 4, and the
  // sizes and times below would change.
  DragDrop* bottle = MakeTool("Bottle", {0.5f, -1.5f, 0});  // in view at the zoom
  MakeupStepInfo* cheek = MakeZone("Cheek", {0, 0, 0});
  MakeupStepData& s = AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, bottle, {cheek});
  // The phases run one after another from the start of INTRO: zoom until 0.3 s, character intro
  // until 0.3 + 1.2 = 1.5 s, fall until 1.6 s, tool intro until 2.2 s, then IDLE. The zoom takes
  // 0.3 s per unit of size, here for 5 - 4 = 1.
  s.zoomIn = 1.25f;                                                // 5 -> 4: 0.3 s
  s.introAnimData = {{character_, Anim("girl", "intro"), false}};  // 1.2 s
  // The mask slot is empty at first, so the moment it fills shows when the step's early slot
  // changes are applied.
  s.changeSlotBefore = {{"mask", "mask_green"}};
  s.toolSetupAnim = Anim("spray_bottle", "idle");
  s.toolIntroAnim = Anim("spray_bottle", "action");  // 0.6 s
  s.toolIdleAnim = Anim("spray_bottle", "idle");
  auto* toolSkeleton = bottle->SkeletonAnim();

  StartLevel();
  ASSERT_TRUE(RunUntilState(GameState::INTRO));
  const double intro = Now();
  // Ten frames are about 0.17 s, a little over half of the 0.3 s zoom, so the size has to lie
  // strictly between 5 and 4.
  Step(10);
  EXPECT_LT(camera_->orthographicSize, 5.0f);
  EXPECT_GT(camera_->orthographicSize, 4.0f) << "the zoom is a tween, not a jump";
  EXPECT_TRUE(level_->changeState);
  EXPECT_EQ(Shown("mask"), nullptr) << "slot changes wait for the zoom";

  ASSERT_TRUE(RunUntil([&] { return CurrentAnimation(character_) == "intro"; }, 1));
  EXPECT_NEAR(Now() - intro, 0.3 + kFrame, kSlack);
  EXPECT_FLOAT_EQ(camera_->orthographicSize, 4.0f);
  ASSERT_NE(Shown("mask"), nullptr);
  EXPECT_EQ(Shown("mask")->name, "mask_green");
  EXPECT_FALSE(bottle->gameObject()->activeSelf()) << "the tool waits for the intro animations";

  ASSERT_TRUE(RunUntil([&] { return bottle->gameObject()->activeSelf(); }, 2));
  EXPECT_NEAR(Now() - intro, 1.5 + kFrame, kSlack);
  EXPECT_EQ(CurrentAnimation(toolSkeleton), "idle") << "the setup animation loops while falling";
  EXPECT_GT(bottle->transform()->position().y, -1.5f) << "it falls in from above";

  ASSERT_TRUE(RunUntil([&] { return CurrentAnimation(toolSkeleton) == "action"; }, 1));
  EXPECT_NEAR(Now() - intro, 1.6 + kFrame, kSlack);
  EXPECT_NEAR(bottle->transform()->position().y, -1.5f, 1e-4);
  // Landing does not free the tool: it stays locked until its own intro animation has ended and
  // the state becomes IDLE.
  EXPECT_TRUE(bottle->isLock);
  EXPECT_EQ(level_->gameState, GameState::INTRO);

  ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
  EXPECT_NEAR(Now() - intro, 2.2 + kFrame, kSlack);
  EXPECT_FALSE(bottle->isLock);
  EXPECT_FALSE(level_->changeState);
  EXPECT_EQ(CurrentAnimation(toolSkeleton), "idle");
  EXPECT_TRUE(toolSkeleton->AnimationState()->GetCurrent(0)->loop);
}

TEST_F(LevelFlowTest, PassTimeIntroDropsTheToolWhileTheIntroStillPlays) {
  DragDrop* bottle = MakeTool("Bottle", {3, -3, 0});
  MakeupStepData& s = AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, bottle, {MakeZone("Cheek", {})});
  s.introAnimData = {{character_, Anim("girl", "intro"), false}};
  // With this flag the tool does not wait for the 1.2 s intro, so IDLE arrives after the fall
  // while the character's animation is still running.
  s.passTimeIntro = true;

  StartLevel();
  ASSERT_TRUE(RunUntilState(GameState::INTRO));
  const double intro = Now();
  ASSERT_TRUE(RunUntil([&] { return bottle->gameObject()->activeSelf(); }, 1));
  EXPECT_NEAR(Now() - intro, kFrame, kSlack) << "camera already at the zoom: 0 s, no intro wait";
  EXPECT_EQ(CurrentAnimation(character_), "intro");
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 1));
  EXPECT_NEAR(Now() - intro, 0.1 + 2 * kFrame, kSlack) << "only the 0.1 s fall";
  EXPECT_FALSE(character_->AnimationState()->GetCurrent(0)->IsComplete());
}

// One drag step followed by another: the action, the end of the step, the final phase and
// the next intro.
TEST_F(LevelFlowTest, AStepEndsLocksTheToolPlaysItsFinalAndMovesOn) {
  DragDrop* bottle = MakeTool("Bottle", {3, -3, 0});
  DragDrop* brush = MakeTool("Brush", {-3, -3, 0}, false);
  MakeupStepInfo* cheek = MakeZone("Cheek", {0, 0, 0});
  MakeupStepInfo* stays = MakeZone("Stays", {1, 0, 0});
  MakeupStepInfo* lip = MakeZone("Lip", {0, -2, 0});
  cheek->hideScratch = true;
  // The character's 0.8 s outlasts the tool's 0.6 s from the step's toolActionAnim, so the action
  // is expected to last 0.8 s, not 0.6 s or the sum of 1.4 s.
  cheek->makeupAnimation = {{character_, Anim("girl", "ouch"), false}};  // 0.8 s
  // The reference points into stepDatas and may dangle once the next AddStep grows the vector, so
  // all settings of the first step are made before the second is added.
  MakeupStepData& first = AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, bottle, {cheek, stays});
  first.toolActionAnim = Anim("spray_bottle", "action");  // 0.6 s
  first.toolIdleAnim = Anim("spray_bottle", "idle");
  first.finalAnimData = {{character_, Anim("girl", "happy"), false}};  // 1.5 s
  first.changeSlot = {{"foam", "foam"}};
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, brush, {lip});

  PlayToIdle();
  DragWorkingPointTo(bottle, cheek->target->position());
  ASSERT_EQ(level_->gameState, GameState::ACTION);
  const double action = Now();
  EXPECT_TRUE(cheek->isFinish);
  EXPECT_EQ(CurrentAnimation(character_), "ouch");
  EXPECT_EQ(CurrentAnimation(bottle->SkeletonAnim()), "action");
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
  EXPECT_NEAR(Now() - action, 0.8, kSlack) << "the longest animation sets the action's length";
  // Fault: a treated spot stayed until the next step's intro.
  EXPECT_FALSE(cheek->gameObject()->activeSelf()) << "hideScratch: the spot goes when its action ends";
  EXPECT_EQ(CurrentAnimation(bottle->SkeletonAnim()), "idle");

  // Cheek is already finished, so treating this second zone completes the step: after the action
  // the state goes to FINAL instead of back to IDLE.
  DragWorkingPointTo(bottle, stays->target->position());
  ASSERT_TRUE(RunUntilState(GameState::FINAL, 2));
  EXPECT_TRUE(bottle->isLock);
  EXPECT_FALSE(bottle->transform()->GetChild(0)->gameObject()->activeSelf()) << "the tool's first child";
  const double final = Now();
  Release(bottle);
  // 0.25 s is longer than the tool's flight of 1/6 s but well inside the 1.5 s final animation, so
  // the tool is gone while the slot changes are still pending.
  Run(0.25);
  EXPECT_FALSE(bottle->gameObject()->activeSelf()) << "hidden once its flight time has passed";
  EXPECT_EQ(CurrentAnimation(character_), "happy");
  EXPECT_EQ(character_->Skeleton()->FindSlot("foam")->attachment, nullptr) << "slot changes after the final";

  ASSERT_TRUE(RunUntilState(GameState::INTRO, 3));
  EXPECT_NEAR(Now() - final, 1.5 + kFrame, kSlack);
  EXPECT_EQ(level_->currentStep, 1);
  ASSERT_NE(character_->Skeleton()->FindSlot("foam")->attachment, nullptr);
  EXPECT_EQ(posted_, (std::vector<std::string>{"HideSplash"})) << "no advert, no win";
  // Gives the next intro two frames to do its own showing and hiding. The spot with hideScratch
  // must stay hidden, and the zone without it must stay visible.
  Step(2);
  EXPECT_FALSE(cheek->gameObject()->activeSelf());
  EXPECT_TRUE(stays->gameObject()->activeSelf());
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
  EXPECT_TRUE(brush->gameObject()->activeSelf());
}

// A fault once made here: when two steps in a row share one tool, the first step's fly-away
// tween and its delayed hide still ran after the second step had dropped the tool in, so the
// tool flew off and vanished while the player was meant to use it. The same after a replayed
// first step, whose skipped flight still starts half a second later.
class LevelSharedToolTest : public LevelTest, public testing::WithParamInterface<bool> {};

TEST_P(LevelSharedToolTest, AToolTakenByTheNextStepIsNoLongerFlownAwayOrHiddenByTheStepBefore) {
  // When resumed, step 0 is taken from saved progress and replayed instead of played; otherwise
  // the finger plays it. Both routes must arrive at step 1 with the shared tool at rest.
  const bool resumed = GetParam();
  DragDrop* sponge = MakeTool("Sponge", {3, -3, 0});
  MakeupStepInfo* cheek = MakeZone("Cheek", {0, 0, 0});
  MakeupStepInfo* chin = MakeZone("Chin", {0, -2, 0});
  AddStep(MakeupStep::CLEAR_MASK, MakeupStepType::DRAG, sponge, {cheek});
  AddStep(MakeupStep::CLEAR_MASK, MakeupStepType::DRAG, sponge, {chin});
  auto stage = std::make_shared<StageData>();
  if (resumed) stage->saveStep = std::vector<StageStepData>{{0, static_cast<int32_t>(MakeupStep::CLEAR_MASK)}};
  // Set before the level wakes, since saved progress is applied during setup. The lambda holds its
  // own shared pointer, so the stage lives as long as the service entry.
  LevelServices::State().currentStage = [stage] { return stage; };

  // The first IDLE belongs to step 0 when played but to step 1 when resumed, which is why only the
  // played case still has to finish a step here.
  PlayToIdle();
  if (!resumed) {
    DragWorkingPointTo(sponge, cheek->target->position());
    Release(sponge);
    ASSERT_TRUE(RunUntil([&] { return level_->currentStep == 1 && level_->gameState == GameState::IDLE; }, 5));
  }
  ASSERT_EQ(level_->currentStep, 1);
  // Read after the second step has taken the tool over, so a late flight from the first step would
  // show up as a distance from this point.
  const Vector3 home = sponge->originPos;
  Run(1.5);  // well past the first step's flight (after 0.5 s, 1/6 s long) and its hide (1/6 s)
  EXPECT_TRUE(sponge->gameObject()->activeSelf());
  EXPECT_LT(Vector3::Distance(sponge->transform()->position(), home), 1e-3f);
  DragWorkingPointTo(sponge, chin->target->position());
  Release(sponge);
  EXPECT_TRUE(RunUntil([&] { return IndexOf("WinLevel") < posted_.size(); }, 10)) << "the second step is played";
}

INSTANTIATE_TEST_SUITE_P(PlayedOrResumed, LevelSharedToolTest, testing::Bool());

// A fault once seen on tall phones: a zoomed step left its tool or a zone beyond the edge of
// the screen. The zoom stops where the tool at home and every zone still fit on this screen,
// clear of the HUD's bars; a step whose things fit zooms as authored, and none zooms further out
// than the unzoomed view.
struct ZoomCase {
  // Serves as the failure text and, stripped to letters and digits, as the test's name, so it has
  // to be unique among the cases.
  const char* what;
  Vector3 toolHome;
  Vector3 zoneAt;
  float expected;  // orthographic size at the step's first playable frame
};

class LevelZoomFitTest : public LevelTest, public testing::WithParamInterface<ZoomCase> {};

TEST_P(LevelZoomFitTest, AZoomedStepKeepsItsToolAndZonesOnScreen) {
  const ZoomCase& c = GetParam();
  // Set before the level starts, because the fit is worked out from the screen's shape. A size of
  // 4 then shows 4 units up and down but only 4 x 0.5625 = 2.25 to each side.
  engine::Screen::Current() = {540, 960, 160};  // 9:16, 0.5625 wide per unit of height
  DragDrop* brush = MakeTool("Brush", c.toolHome, false);
  auto* picture = brush->gameObject()->AddComponent<engine::SpriteRenderer>();
  // Ten pixels at 20 per unit give a width of 0.5, so the picture reaches 0.25 from the tool's
  // centre, the offset used in the view check below.
  picture->sprite = engine::Sprite::FromImage(Square(10), "brush", 20);  // half a unit square
  MakeupStepInfo* cheek = MakeZone("Cheek", c.zoneAt);
  AddStep(MakeupStep::BLUSH, MakeupStepType::DRAG, brush, {cheek}).zoomIn = 2;  // 5 / 2 = 2.5 as authored
  PlayToIdle();
  EXPECT_NEAR(camera_->orthographicSize, c.expected, 0.01f) << c.what;
  // An expected size of 5 marks the case whose tool does not fit even in the unzoomed view, so
  // asking for everything to be in view would fail there.
  if (c.expected < 5) {  // everything fitted: all of it is in view, clear of the bars
    const float h = camera_->orthographicSize, w = h * camera_->aspect();
    for (Vector3 p : {c.toolHome + Vector3{0.25f, 0.25f, 0}, c.toolHome - Vector3{0.25f, 0.25f, 0}, c.zoneAt}) {
      EXPECT_LE(std::abs(p.x), w) << c.what;
      // The bars take 11% of the screen's height at the top and 8% at the bottom. As the full
      // height is 2h, the free part runs from 0.78h down to -0.84h; for h = 2.5 that is 1.95 to
      // -2.1.
      EXPECT_LE(p.y, h * (1 - 2 * 0.11f)) << c.what;
      EXPECT_GE(p.y, -h * (1 - 2 * 0.08f)) << c.what;
    }
  }
}

// On a tablet the base view (10 units half-height at 3:4) shows far more than the levels' 9:16
// frame, and a step framed by it left the character small. A step zooms from the frame; what
// does not fit there still gets up to the base view.
TEST_F(LevelTest, OnAWideScreenAStepZoomsFromTheFrameAndFitsItsThingsUpToTheBaseView) {
  engine::Screen::Current() = {720, 960, 160};  // 3:4
  // The two services give different sizes on purpose: 7.5 is what a zoom divides, 10 is the
  // furthest a step may zoom out.
  LevelServices::State().originOrthoByScreen = [] { return 10.0f; };
  LevelServices::State().frameOrthoByScreen = [] { return 7.5f; };
  camera_->orthographicSize = 10;
  DragDrop* brush = MakeTool("Brush", {0.5f, -1, 0}, false);
  DragDrop* far = MakeTool("Far", {0.5f, -9, 0}, false);
  MakeupStepInfo* cheek = MakeZone("Cheek", {0, 0.5f, 0});
  MakeupStepInfo* chin = MakeZone("Chin", {0, -0.5f, 0});
  AddStep(MakeupStep::BLUSH, MakeupStepType::DRAG, brush, {cheek});
  // The zoom divides the frame, 7.5 / 1.5 = 5. Dividing the base view would give 10 / 1.5, about
  // 6.67.
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, brush, {chin}).zoomIn = 1.5f;
  // With the tool at y = -9, the 7.5 frame cannot hold it, so this unzoomed step widens the view
  // and stops at the base size of 10.
  AddStep(MakeupStep::BOTOX, MakeupStepType::DRAG, far, {cheek});
  PlayToIdle();
  EXPECT_NEAR(camera_->orthographicSize, 7.5f, 0.01f) << "unzoomed: the frame";
  // Each pass plays step - 1 in order to arrive at step. The size at step 1 is checked inside the
  // loop, the one at step 2 after it.
  for (int step = 1; step <= 2; ++step) {
    DragDrop* tool = level_->stepDatas[static_cast<size_t>(step - 1)].tool.get();
    DragWorkingPointTo(tool, level_->stepDatas[static_cast<size_t>(step - 1)].stepInfo[0]->target->position());
    Release(tool);
    ASSERT_TRUE(RunUntil([&] { return level_->currentStep == step && level_->gameState == GameState::IDLE; }, 5));
    if (step == 1) {
      EXPECT_NEAR(camera_->orthographicSize, 5.0f, 0.01f) << "zoom 1.5 from the frame";
    }
  }
  EXPECT_NEAR(camera_->orthographicSize, 10.0f, 0.01f) << "a tool far down: the base view, not the frame";
}

// The size needed is the distance to the far edge plus a 0.2 margin, divided by the share of the
// view on that side. The side tool needs (2 + 0.5 + 0.2) / 0.5625 = 4.8 and the low zone 3.7 /
// 0.84, about 4.4. The last tool would need 4.7 / 0.5625, about 8.4, and is held at 5. In the
// first case everything needs less than 2.5, so the authored zoom stands.
INSTANTIATE_TEST_SUITE_P(
    Steps, LevelZoomFitTest,
    testing::Values(ZoomCase{"everything near the middle", {0.5f, -1, 0}, {0, 0.5f, 0}, 2.5f},
                    ZoomCase{"the tool at the side", {2, -1, 0}, {0, 0.5f, 0}, (2 + 0.5f + 0.2f) / 0.5625f},  // its collider
                    ZoomCase{"a zone low on the face", {0.5f, -1, 0}, {0, -3.5f, 0}, (3.5f + 0.2f) / 0.84f},
                    ZoomCase{"the tool beyond the unzoomed view", {4, -1, 0}, {0, 0, 0}, 5}),
    [](const testing::TestParamInfo<ZoomCase>& param) {
      std::string name;
      // GoogleTest allows no spaces in parameter names. The cast matters because isalnum is
      // undefined for negative char values.
      for (const char* p = param.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

TEST_F(LevelFlowTest, ShowerFinalWaitsASecondAndNoseFinalHidesEachZonesSecondChild) {
  DragDrop* shower = MakeTool("Shower", {3, -3, 0});
  DragDrop* pen = MakeTool("Pen", {-3, -3, 0});
  MakeupStepInfo* face = MakeZone("Face", {0, 0, 0});
  MakeupStepInfo* nose = MakeZone("Nose", {0, 1, 0});
  // No final animation is set, so the one second measured below comes from the FACIAL_SHOWER
  // treatment itself.
  AddStep(MakeupStep::FACIAL_SHOWER, MakeupStepType::DRAG, shower, {face});
  AddStep(MakeupStep::NOSE, MakeupStepType::DRAG, pen, {nose});
  // Needed so that NOSE is not the last step; otherwise its final phase would lead to the win
  // sequence instead of another INTRO.
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, pen, {MakeZone("Lip", {0, -2, 0})});

  PlayToIdle();
  DragWorkingPointTo(shower, face->target->position());
  ASSERT_TRUE(RunUntilState(GameState::FINAL, 2));
  const double final = Now();
  Release(shower);
  ASSERT_TRUE(RunUntilState(GameState::INTRO, 3));
  EXPECT_NEAR(Now() - final, 1.0 + 2 * kFrame, kSlack);

  ASSERT_TRUE(RunUntilState(GameState::IDLE, 3));
  DragWorkingPointTo(pen, nose->target->position());
  ASSERT_TRUE(RunUntilState(GameState::FINAL, 2));
  const double noseFinal = Now();
  EXPECT_TRUE(nose->transform()->GetChild(1)->gameObject()->activeSelf());
  // The second child is still visible in the frame where FINAL begins and is hidden shortly after,
  // so the check needs a couple of frames.
  Step(2);
  EXPECT_FALSE(nose->transform()->GetChild(1)->gameObject()->activeSelf());
  EXPECT_TRUE(nose->transform()->GetChild(0)->gameObject()->activeSelf());
  Release(pen);
  ASSERT_TRUE(RunUntilState(GameState::INTRO, 3));
  EXPECT_NEAR(Now() - noseFinal, 2 * kFrame, kSlack) << "no final animations, no wait";
}

struct AdvertCase {
  bool timeToShow, mainReady, backfillReady;
  bool shown;
  int backfillAsked;  // the backfill is asked only when the main network has nothing
};

class LevelAdvertTest : public LevelFlowTest, public testing::WithParamInterface<AdvertCase> {};

TEST_P(LevelAdvertTest, BetweenStepsAnAdvertIsRequestedOnlyWhenDueAndReady) {
  const AdvertCase c = GetParam();
  // Counts the calls to the backfill service through a captured reference, so the test sees
  // whether it was asked at all, not just whether an advert appeared.
  int backfillAsked = 0;
  LevelServices::State().isTimeToShowAds = [c] { return c.timeToShow; };
  LevelServices::State().interstitialIsReady = [c] { return c.mainReady; };
  LevelServices::State().backfillInterstitialIsReady = [c, &backfillAsked] {
    ++backfillAsked;
    return c.backfillReady;
  };
  DragDrop* pen = MakeTool("Pen", {3, -3, 0});
  MakeupStepInfo* lip = MakeZone("Lip", {0, -2, 0});
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, pen, {lip});
  AddStep(MakeupStep::BLUSH, MakeupStepType::DRAG, pen, {MakeZone("Cheek", {0, 0, 0})});

  PlayToIdle();
  DragWorkingPointTo(pen, lip->target->position());
  ASSERT_TRUE(RunUntilState(GameState::FINAL, 2));
  const double final = Now();
  Release(pen);
  ASSERT_TRUE(RunUntilState(GameState::INTRO, 4));
  // IndexOf returns the size of the list for an event that was not posted, so a smaller index
  // means that the advert was requested.
  EXPECT_EQ(IndexOf("ShowInterBetweenStep") < posted_.size(), c.shown);
  // A requested advert holds the level back for 2 s before the next intro; without one the step
  // moves on within a few frames.
  EXPECT_NEAR(Now() - final, (c.shown ? 2.0 : 0.0) + 2 * kFrame, kSlack);
  EXPECT_EQ(backfillAsked, c.backfillAsked);
}

// In the first row both networks are ready but no advert is due, so the backfill must not be
// asked. The last two rows differ only in the backfill's answer, and it is asked once in each.
INSTANTIATE_TEST_SUITE_P(Readiness, LevelAdvertTest,
                         testing::Values(AdvertCase{false, true, true, false, 0},  // not due
                                         AdvertCase{true, true, false, true, 0},   // main network ready
                                         AdvertCase{true, false, true, true, 1},   // the backfill has one
                                         AdvertCase{true, false, false, false, 1}));

TEST_F(LevelFlowTest, WinZoomsOutFadesThroughBlackChangesTheBackgroundThenWins) {
  int asked = 0;
  // An advert is made due and ready, so its absence at the end comes from this being the last
  // step. The counter also shows that the question was not even asked.
  LevelServices::State().isTimeToShowAds = [&asked] {
    ++asked;
    return true;
  };
  LevelServices::State().interstitialIsReady = [] { return true; };
  LevelServices::State().originOrthoByScreen = [] { return 6.0f; };
  level_->zoomFinish = 0.8f;  // 6 / 0.8 = 7.5
  level_->finishAnim = Anim("girl", "happy");
  DragDrop* pen = MakeTool("Pen", {1, -2, 0});
  MakeupStepInfo* lip = MakeZone("Lip", {0, -2, 0});
  // 5 is the camera's size already, so the intro does not move it and the win's zoom-out starts
  // from exactly 5.
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, pen, {lip}).zoomIn = 1.2f;  // 6 / 1.2 = 5: no zoom

  PlayToIdle();
  DragWorkingPointTo(pen, lip->target->position());
  ASSERT_TRUE(RunUntilState(GameState::FINAL, 2));
  const double final = Now();
  Release(pen);
  Step(2);
  EXPECT_GT(camera_->orthographicSize, 5.0f) << "zooming out at once: no final animation";
  ASSERT_TRUE(RunUntil([&] { return fade_->color.a > 0; }, 2));
  EXPECT_NEAR(Now() - final, 0.75 + 3 * kFrame, kSlack) << "|5 - 7.5| x 0.3 s";
  EXPECT_FLOAT_EQ(camera_->orthographicSize, 7.5f);
  EXPECT_TRUE(posted_.size() == 1) << "nothing posted while the screen darkens";

  ASSERT_TRUE(RunUntil([&] { return IndexOf("ChangeBGWin") < posted_.size(); }, 2));
  const double changed = Now();
  // From the start of FINAL: 0.75 s of zooming out, then 1 s of fading to black, makes 1.75 s.
  // Fading back takes one more second before WinLevel is posted.
  EXPECT_NEAR(changed - final, 1.75 + 3 * kFrame, kSlack);
  EXPECT_EQ(fade_->color, (engine::Color{0, 0, 0, 1})) << "the background changes behind black";
  EXPECT_EQ(CurrentAnimation(character_), "happy");
  EXPECT_TRUE(character_->AnimationState()->GetCurrent(0)->loop);
  EXPECT_EQ(IndexOf("WinLevel"), posted_.size());

  ASSERT_TRUE(RunUntil([&] { return IndexOf("WinLevel") < posted_.size(); }, 2));
  EXPECT_NEAR(Now() - changed, 1.0, kSlack);
  EXPECT_EQ(fade_->color, (engine::Color{0, 0, 0, 0}));
  EXPECT_LT(IndexOf("ChangeBGWin"), IndexOf("WinLevel"));
  EXPECT_TRUE(Playing("end_level_bling_bling"));
  EXPECT_EQ(IndexOf("ShowInterBetweenStep"), posted_.size()) << "the last step asks for no advert";
  EXPECT_EQ(asked, 0);

  // The win sequence is over, but the level must stay in FINAL with changeState set, so that it
  // does not begin another phase while it waits.
  Run(1);
  EXPECT_EQ(level_->gameState, GameState::FINAL);
  EXPECT_TRUE(level_->changeState) << "nothing more happens until the level is replaced";
}

TEST_F(LevelFlowTest, TheNextLevelZoomsFromTheFirstLevelsBaseSizeNotFromTheWinsZoomOut) {
  // A DRAW step needs no tool. It is ended by the WinDraw event, which the test posts itself in
  // place of a drawing.
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAW, nullptr, {MakeZone("Lip", {})});
  StartLevel();
  ASSERT_TRUE(RunUntilState(GameState::IDLE));
  bus().PostEvent(EventID::WinDraw);
  ASSERT_TRUE(RunUntil([&] { return IndexOf("WinLevel") < posted_.size(); }, 6));
  EXPECT_FLOAT_EQ(camera_->orthographicSize, 6.25f) << "5 / 0.8";
  // From here on level_ and the other pointers into the old level must not be used; the rest of
  // the test works with the new component only.
  GameObject::Destroy(root_);

  GameObject* next = GameObject::Create("Level_2");
  // Inactive until its steps are in place, like the fixture's root, since the level begins its
  // setup once it wakes. It has no character, tool or zones and still has to reach IDLE.
  next->SetActive(false);
  auto* level = next->AddComponent<LevelMakeUp>();
  MakeupStepData step;
  step.makeupStep = MakeupStep::BLUSH;
  step.makeupStepType = MakeupStepType::DRAW;
  // With a zoom of 1 the camera shows the base size itself: 5 if the base was kept from before the
  // win, 6.25 if it was taken from the camera as the win left it.
  step.zoomIn = 1;
  level->stepDatas.push_back(step);
  next->SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return level->gameState == GameState::IDLE; }, 3));
  EXPECT_FLOAT_EQ(camera_->orthographicSize, 5.0f);
}

struct CopyCase {
  MakeupStep step;
  // True for the treatment that adds its own zones behind those it takes over; false where the
  // taken zones replace them.
  bool keepsOwnZones;
};

class LevelCopyTest : public LevelFlowTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(LevelCopyTest, ACopyingStepTakesOverThePreviousZonesWithItsOwnSettings) {
  DragDrop* pen = MakeTool("Pen", {3, -3, 0});
  MakeupStepInfo* a = MakeZone("A", {0, 0, 0});
  MakeupStepInfo* b = MakeZone("B", {0, 2, 0});
  MakeupStepInfo* own = MakeZone("Own", {2, 0, 0});
  // Only A gets an animation of its own, so the copy can be seen to replace one that exists ("sad"
  // becomes "ouch") and to add none to B.
  a->makeupAnimation = {{character_, Anim("girl", "sad"), false}};
  a->hideScratch = true;
  own->makeupAnimation = {{character_, Anim("girl", "ouch"), false}};
  own->distance = 0.9f;
  own->ratio = 0.4f;
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, pen, {a, b});
  // No step here has the treatment BRACE, and the zones still come across: they are taken from the
  // step directly before, whatever treatment the field names.
  AddStep(GetParam().step, MakeupStepType::DRAG, pen, {own}).makeupStepCopy = MakeupStep::BRACE;

  PlayToIdle();
  DragWorkingPointTo(pen, {0, 0, 0});
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 2));
  // The finger still holds the tool after the first zone, so it is only moved. Finishing B ends
  // step 0, and the copy is examined as soon as the next INTRO begins.
  MoveWorkingPointTo(pen, {0, 2, 0});
  Release(pen);
  ASSERT_TRUE(RunUntil([&] { return level_->currentStep == 1 && level_->gameState == GameState::INTRO; }, 5));

  const auto& zones = level_->stepDatas[1].stepInfo;
  std::vector<MakeupStepInfo*> expected = {a, b};
  if (GetParam().keepsOwnZones) expected.push_back(own);
  ASSERT_EQ(zones.size(), expected.size());
  for (size_t i = 0; i < zones.size(); ++i) EXPECT_EQ(zones[i].get(), expected[i]) << i;
  // Both steps must see the same list, so with CUSHION the first step's list grows from two zones
  // to three as well.
  EXPECT_EQ(level_->stepDatas[0].stepInfo.size(), expected.size()) << "one list, shared with the step before";
  EXPECT_FALSE(a->isFinish);
  EXPECT_FLOAT_EQ(a->distance, 0.9f);
  EXPECT_FLOAT_EQ(b->ratio, 0.4f);
  EXPECT_EQ(a->makeupAnimation[0].animation->Animation()->name, "ouch");
  EXPECT_TRUE(b->makeupAnimation.empty()) << "a zone without animations gets none";
  Step(2);
  EXPECT_TRUE(a->gameObject()->activeSelf()) << "a hideScratch zone taken over is this step's own: it stays";
  EXPECT_TRUE(b->gameObject()->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Treatments, LevelCopyTest,
                         testing::Values(CopyCase{MakeupStep::FOUNDATION, false}, CopyCase{MakeupStep::CUSHION, true}));

// The fault this guards against: a copying rub step cleared (or filled) the zones it took over,
// so the foundation the player had just painted vanished when the cushion began, and was
// painted again under the puff. A zone taken over keeps its look; the step works on from it.
struct KeepCase {
  MakeupStep step;
  MakeupStepType type;
  // Compared only for CUSHION, the one treatment here whose own zone stays in the step's list.
  float shownAtStart;  // what the copying step's own zone shows when it starts
};

class LevelCopyKeepsPaintTest : public LevelFlowTest, public testing::WithParamInterface<KeepCase> {};

TEST_P(LevelCopyKeepsPaintTest, ZonesTakenOverKeepWhatThePlayerPainted) {
  DragDrop* sponge = MakeTool("Sponge", {3, -3, 0});
  DragDrop* puff = MakeTool("Puff", {3, -3, 0});
  // Twenty pixels at 10 per unit make a picture 2 units wide, so Cheek spans x from -2.5 to -0.5
  // and Own from 0.5 to 2.5. The gap keeps strokes on one from painting the other.
  MakeupStepInfo* cheek = MakeZone("Cheek", {-1.5f, 0, 0}, 20);
  MakeupStepInfo* own = MakeZone("Own", {1.5f, 0, 0}, 20);
  cheek->ratio = 0.3f;
  own->ratio = 0.3f;
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::ERASE, sponge, {cheek});
  AddStep(GetParam().step, GetParam().type, puff, {own}).makeupStepCopy = MakeupStep::FOUNDATION;

  PlayToIdle();
  DragWorkingPointTo(sponge, {-1.5f, 0, 0});
  // Sweeps the working point in columns across Cheek, keeping 0.1 inside its edges, and stops as
  // soon as the step counts as finished, because the tool is then taken from the finger.
  for (float x = -2.4f; x <= -0.6f && !level_->finishState; x += 0.2f)
    for (float y = -0.9f; y <= 0.9f && !level_->finishState; y += 0.3f) MoveWorkingPointTo(sponge, {x, y, 0});
  Release(sponge);
  ASSERT_TRUE(RunUntil([&] { return level_->currentStep == 1 && level_->gameState == GameState::IDLE; }, 5));
  EXPECT_FLOAT_EQ(cheek->sc->progress(), 1) << "the foundation is still there when the next step begins";

  const bool cushion = GetParam().step == MakeupStep::CUSHION;
  if (cushion) {
    EXPECT_FLOAT_EQ(own->sc->progress(), GetParam().shownAtStart) << "the step's own zone starts afresh";
  }
  if (GetParam().type == MakeupStepType::RESTORE) {
    // wiping what was painted: the player's work is what there is to wipe, and it goes where the tool runs
    DragWorkingPointTo(puff, {-1.5f, 0, 0});
    // The brush has a radius of 3 pixels, so one dab covers about 28 of the 400 pixels. Progress
    // must therefore drop below 1 but stay above one half; a zone cleared at the start would show
    // 0.
    EXPECT_LT(cheek->sc->progress(), 1);
    EXPECT_GT(cheek->sc->progress(), 0.5f);
  } else {
    // The finger does nothing here: within two frames the level itself has to notice that the zone
    // is fully painted and mark it finished.
    Step(2);
    EXPECT_TRUE(cheek->isFinish) << "painted already: the zone counts as done";
    EXPECT_FLOAT_EQ(cheek->sc->progress(), 1);
  }
}

// Two rows paint on over the foundation and the third wipes it, so the taken zone must start full
// whichever way the copying step works.
INSTANTIATE_TEST_SUITE_P(Kinds, LevelCopyKeepsPaintTest,
                         testing::Values(KeepCase{MakeupStep::CUSHION, MakeupStepType::ERASE, 0},
                                         KeepCase{MakeupStep::CONCEALER, MakeupStepType::ERASE, 0},
                                         KeepCase{MakeupStep::FACIAL_SHOWER, MakeupStepType::RESTORE, 0}));

}  // namespace
