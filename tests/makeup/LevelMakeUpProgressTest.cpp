// Saved steps and their replay when a stage is started again, item choices with swapping and
// confirming, and the optional step with the run of steps it halves.
#include <gtest/gtest.h>

#include "data/StageData.h"
#include "makeup/LevelMakeUpFixture.h"
#include "platform/skeleton/Skeleton.h"

using namespace makeup_test;
using engine::LogLevel;

namespace {

int32_t StepId(MakeupStep s) { return static_cast<int32_t>(s); }

// Connects the level to a stage held in memory. A test that resumes fills stage_->saveStep before
// StartLevel; the others read it afterwards to see what was recorded.
class LevelProgressTest : public LevelTest {
 protected:
  LevelProgressTest() {
    // The stage is looked up through the member at each call, and writing is replaced by a
    // counter, so tests can tell an entry added to the stage from a request to write it.
    LevelServices::State().currentStage = [this] { return stage_; };
    LevelServices::State().saveGameData = [this] { ++saves_; };
  }
  // Returns null when the slot shows nothing. The slot itself must exist in the skeleton, since
  // the result of FindSlot is dereferenced unchecked.
  const engine::Attachment* Shown(const char* slot) { return character_->Skeleton()->FindSlot(slot)->attachment; }
  // Plays the current drag step's zones one after the other with `tool` and lets go.
  void TreatAll(DragDrop* tool) {
    ASSERT_TRUE(RunUntilState(GameState::IDLE, 6));
    // A copy, not a reference: treating the last zone can move the level on, and CurrentStepData()
    // would then mean another step while the loop still runs.
    const auto zones = level_->CurrentStepData()->stepInfo;
    for (size_t i = 0; i < zones.size(); ++i) {
      ASSERT_TRUE(RunUntilState(GameState::IDLE, 3));
      // The first zone takes the tool up; for the later ones the finger stays down and just moves,
      // so the whole step is one drag. The wait for IDLE before each zone gives the level time to
      // deal with the previous one. A failed ASSERT leaves this helper but not the test that
      // called it.
      if (i == 0)
        DragWorkingPointTo(tool, zones[i]->target->position());
      else
        MoveWorkingPointTo(tool, zones[i]->target->position());
    }
    Release(tool);
  }

  std::shared_ptr<StageData> stage_ = std::make_shared<StageData>();
  int saves_ = 0;
};

TEST_F(LevelProgressTest, EveryCompletedStepIsAppendedAndWritten) {
  DragDrop* brush = MakeTool("Brush", {3, -3, 0});
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, brush, {MakeZone("A", {0, 0, 0})});
  AddStep(MakeupStep::BLUSH, MakeupStepType::DRAG, brush, {MakeZone("B", {0, 2, 0})});
  StartLevel();
  TreatAll(brush);
  // Waiting for the index matters: TreatAll starts as soon as it sees IDLE, and without this it
  // could still pick up the zones of the first step.
  ASSERT_TRUE(RunUntil([&] { return level_->currentStep == 1; }, 5));
  TreatAll(brush);
  // IndexOf gives posted_.size() for an event that has not been posted, so "less than size" reads
  // as "was posted" and "equal to size" as "was not". The tests below use both forms.
  ASSERT_TRUE(RunUntil([&] { return IndexOf("WinLevel") < posted_.size(); }, 8));
  ASSERT_TRUE(stage_->saveStep.has_value());
  EXPECT_EQ(*stage_->saveStep,
            (std::vector<StageStepData>{{0, StepId(MakeupStep::FOUNDATION)}, {1, StepId(MakeupStep::BLUSH)}}));
  EXPECT_EQ(saves_, 2);
}

// Two of three steps are on record, so the replay must put their results in place and stop at
// index 2. The two saved steps carry a zone animation, a tool intro, a slot change and a final
// animation between them, which makes waiting, sound or a missing result show up.
TEST_F(LevelProgressTest, ASavedLevelReplaysItsStepsSilentlyAndGoesOnWithTheNextIntro) {
  DragDrop* sponge = MakeTool("Sponge", {3, -3, 0});
  DragDrop* pen = MakeTool("Pen", {-3, -3, 0});
  MakeupStepInfo* cheek = MakeZone("Cheek", {0, 0, 0}, 20);
  cheek->makeupAnimation = {{character_, Anim("girl", "ouch"), false}};
  MakeupStepInfo* nose = MakeZone("Nose", {0, 1, 0});
  MakeupStepData& paint = AddStep(MakeupStep::FOUNDATION, MakeupStepType::ERASE, sponge, {cheek});
  paint.changeSlot = {{"foam", "foam"}};
  paint.toolIntroAnim = Anim("spray_bottle", "action");
  AddStep(MakeupStep::NOSE, MakeupStepType::DRAG, pen, {nose}).finalAnimData = {
      {character_, Anim("girl", "happy"), false}};
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, pen, {MakeZone("Lip", {0, -2, 0})});
  stage_->saveStep = std::vector<StageStepData>{{0, StepId(MakeupStep::FOUNDATION)}, {1, StepId(MakeupStep::NOSE)}};

  StartLevel();
  // isSetup turning false marks the end of the replay. The checks that follow run without another
  // frame in between, so they see the state exactly as the replay left it.
  ASSERT_TRUE(RunUntil([&] { return !level_->isSetup; }, 2));
  EXPECT_LT(Now(), 0.45) << "the replay does not wait for animations";
  EXPECT_EQ(level_->currentStep, 2);
  EXPECT_EQ(level_->gameState, GameState::INTRO);
  EXPECT_FALSE(level_->changeState);
  EXPECT_FLOAT_EQ(cheek->sc->progress(), 1) << "the painted zone shows its finished look";
  ASSERT_NE(Shown("foam"), nullptr);
  EXPECT_FALSE(nose->transform()->GetChild(1)->gameObject()->activeSelf());
  EXPECT_EQ(CurrentAnimation(character_), "happy");
  EXPECT_TRUE(character_->AnimationState()->GetCurrent(0)->IsComplete()) << "final animations jump to their end";
  EXPECT_FALSE(sponge->gameObject()->activeSelf());
  EXPECT_TRUE(heard_.empty()) << "replayed silently";
  // Replaying must not record the steps again: the list keeps its two entries and no write is
  // requested.
  EXPECT_EQ(stage_->saveStep->size(), 2u);
  EXPECT_EQ(saves_, 0);

  ASSERT_TRUE(RunUntil([&] { return IndexOf("HideSplash") < posted_.size(); }, 1));
  EXPECT_EQ(log_.Count(LogLevel::Warning, " to INTRO"), 1u) << "the next step is already under way";
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 3));
  // The index is checked again once the step is waiting, since an intro started twice could have
  // carried the level past it.
  EXPECT_EQ(level_->currentStep, 2);
  EXPECT_TRUE(pen->gameObject()->activeSelf());
}

// Entry 0 names a lipstick where the level has a foundation, so it is passed over; entry 1 matches
// its step and is replayed. As that is the last step, nothing remains to be played and the level
// goes straight to the win.
TEST_F(LevelProgressTest, AnEntryForAnotherTreatmentIsSkippedAndARecordToTheEndWins) {
  DragDrop* pen = MakeTool("Pen", {3, -3, 0});
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, pen, {MakeZone("A", {0, 0, 0})}).changeSlot = {{"bow", ""}};
  AddStep(MakeupStep::BLUSH, MakeupStepType::DRAG, pen, {MakeZone("B", {0, 1, 0})}).changeSlot = {
      {"mask", "mask_clay"}};
  stage_->saveStep = std::vector<StageStepData>{{0, StepId(MakeupStep::LIPSTICK)}, {1, StepId(MakeupStep::BLUSH)}};
  StartLevel();
  ASSERT_TRUE(RunUntil([&] { return IndexOf("WinLevel") < posted_.size(); }, 5));
  // Replaying step 0 would have applied its change to the bow slot, so an attachment still found
  // there shows that the entry was ignored.
  EXPECT_NE(Shown("bow"), nullptr) << "step 0 was not replayed";
  EXPECT_EQ(Shown("mask")->name, "mask_clay");
  EXPECT_LT(IndexOf("ChangeBGWin"), IndexOf("WinLevel"));
  EXPECT_EQ(IndexOf("HideSplash"), posted_.size()) << "the win ran inside the replay";
}

// --- Item choices ---

class LevelChoiceTest : public LevelProgressTest {
 protected:
  // Step 0 (foundation), a lipstick choice of three at 1..3, then blush at 4.
  void Build(bool blushAfter = true) {
    pen_ = MakeTool("Pen", {3, -3, 0});
    AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, pen_, {MakeZone("Base", {0, 0, 0})});
    const char* looks[] = {"lipstick", "lipstick_pink", ""};
    for (int i = 0; i < 3; ++i) {
      items_.push_back(MakeZone("Lip" + std::to_string(i), {static_cast<float>(i) - 1, -2, 0}));
      items_.back()->hideScratch = true;
      // Neighbouring steps of the same kind with multipleStep set make up one choice. Item i is
      // step i + 1 here, because the foundation takes index 0.
      MakeupStepData& item = AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, pen_, {items_.back()});
      item.multipleStep = true;
      item.changeSlot = {{"lipstick", looks[i]}};
    }
    if (blushAfter) AddStep(MakeupStep::BLUSH, MakeupStepType::DRAG, pen_, {MakeZone("Cheek", {0, 1, 0})});
  }
  DragDrop* pen_ = nullptr;
  std::vector<MakeupStepInfo*> items_;
};

TEST_F(LevelChoiceTest, ChoosingPlaysTheItemSwappingShowsAnotherConfirmingSavesItAndMovesOn) {
  Build();
  StartLevel();
  TreatAll(pen_);
  ASSERT_TRUE(RunUntil([&] { return IndexOf("SelectItem") < posted_.size(); }, 6));
  EXPECT_EQ(selected_.back().step, MakeupStep::LIPSTICK);
  EXPECT_EQ(selected_.back().multipleCount, 3);
  EXPECT_EQ(level_->currentStep, 1);
  Run(1);
  EXPECT_EQ(level_->gameState, GameState::FINAL) << "the level waits for the player's choice";

  // The event carries the item's place within the choice, counted from zero. With the choice
  // starting at step 1, item 2 is step 1 + 2 = 3, while currentMultipleStep keeps the start of the
  // choice so that a later swap can be worked out from it.
  bus().PostEvent(EventID::ChooseItem, 2);
  EXPECT_EQ(level_->currentMultipleStep, 1);
  EXPECT_EQ(level_->currentStep, 3);
  TreatAll(pen_);
  ASSERT_TRUE(RunUntilState(GameState::PAUSE, 5));
  EXPECT_EQ(posted_.back(), "RequestConfirmItem");
  EXPECT_EQ(stage_->saveStep.value_or(std::vector<StageStepData>{}).size(), 1u) << "an item is not saved by FINAL";

  const size_t asked = posted_.size();
  bus().PostEvent(EventID::ChooseItem, 0);
  EXPECT_EQ(level_->currentStep, 1);
  EXPECT_EQ(Shown("lipstick")->name, "lipstick");
  EXPECT_EQ(level_->gameState, GameState::PAUSE);
  // 1.4 s and then 0.15 s bracket the delay: nothing yet at 1.4, exactly one more request by 1.55.
  Run(1.4);
  EXPECT_EQ(posted_.size(), asked);
  Run(0.15);
  EXPECT_EQ(posted_.size(), asked + 1) << "asked again 1.5 s after the swap";

  bus().PostEvent(EventID::ConfirmItem);
  EXPECT_EQ(stage_->saveStep->back(), (StageStepData{1, StepId(MakeupStep::LIPSTICK)})) << "the item shown is saved";
  EXPECT_EQ(level_->currentMultipleStep, 0);
  ASSERT_TRUE(RunUntilState(GameState::INTRO, 2));
  // The level continues behind the whole choice, at 1 + 3 = 4. Going on from the confirmed item at
  // step 1 would offer step 2, another lipstick.
  EXPECT_EQ(level_->currentStep, 4);
  EXPECT_EQ(level_->CurrentStepData()->makeupStep, MakeupStep::BLUSH);
}

// Fault: the painted item vanished as soon as it was played (its zones were hidden for the
// confirmation), and a swap showed nothing where the other item had no slot change.
TEST_F(LevelChoiceTest, ThePaintedItemStaysWhileConfirmingAndASwapPaintsTheOtherItem) {
  DragDrop* stick = MakeTool("Stick", {3, -3, 0});
  DragDrop* sponge = MakeTool("Sponge", {-3, -3, 0});
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, sponge, {MakeZone("Base", {0, 3, 0})});
  std::vector<MakeupStepInfo*> lips;
  for (int i = 0; i < 3; ++i) {
    lips.push_back(MakeZone("Lips" + std::to_string(i), {0, 0, 0}, 10, 6));
    lips.back()->ratio = 0.5f;
    // These items have no changeSlot, so their look comes from the painted zones alone. All three
    // zones lie on the same spot, which means a swap has to turn one off and another on to be
    // visible.
    AddStep(MakeupStep::LIPSTICK, MakeupStepType::ERASE, stick, {lips.back()}).multipleStep = true;
  }
  AddStep(MakeupStep::BLUSH, MakeupStepType::DRAG, stick, {MakeZone("Cheek", {2, 1, 0})});
  StartLevel();
  TreatAll(sponge);
  ASSERT_TRUE(RunUntil([&] { return IndexOf("SelectItem") < posted_.size(); }, 6));
  bus().PostEvent(EventID::ChooseItem, 1);
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 6));
  DragWorkingPointTo(stick, {-0.4f, 0, 0});
  for (float x = -0.4f; x <= 0.4f; x += 0.1f) MoveWorkingPointTo(stick, {x, 0.1f, 0});
  Release(stick);
  ASSERT_TRUE(RunUntilState(GameState::PAUSE, 5));
  // Half a second more in PAUSE, so that a zone hidden with some delay would be noticed too.
  Run(0.5);
  EXPECT_TRUE(lips[1]->gameObject()->activeInHierarchy()) << "the played item keeps its paint";
  EXPECT_FLOAT_EQ(Mask(lips[1])->progress(), 1);

  bus().PostEvent(EventID::ChooseItem, 2);
  EXPECT_FALSE(lips[1]->gameObject()->activeSelf()) << "the swapped-out item is replaced";
  // activeInHierarchy also requires the parents to be active, whereas activeSelf looks at the
  // object's own flag; the zone has to be really visible here.
  EXPECT_TRUE(lips[2]->gameObject()->activeInHierarchy());
  EXPECT_FLOAT_EQ(Mask(lips[2])->progress(), 1) << "the new item shows its finished look";
  bus().PostEvent(EventID::ConfirmItem);
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 5));
  EXPECT_EQ(level_->CurrentStepData()->makeupStep, MakeupStep::BLUSH);
  EXPECT_TRUE(lips[2]->gameObject()->activeInHierarchy()) << "the next step leaves the confirmed paint alone";
  EXPECT_FLOAT_EQ(Mask(lips[2])->progress(), 1);
}

TEST_F(LevelChoiceTest, ConfirmingTheLastChoiceWinsWithoutAnAdvert) {
  // Both conditions are set to true so that an advert is due as far as the services go. If none
  // appears after the confirmation, that is the level's own decision.
  LevelServices::State().isTimeToShowAds = [] { return true; };
  LevelServices::State().interstitialIsReady = [] { return true; };
  Build(false);
  StartLevel();
  TreatAll(pen_);
  ASSERT_TRUE(RunUntil([&] { return IndexOf("SelectItem") < posted_.size(); }, 8));
  // Earlier steps may have posted adverts of their own, so the count is taken before the choice
  // and compared at the end instead of being expected to be zero.
  const size_t adverts = std::count(posted_.begin(), posted_.end(), "ShowInterBetweenStep");
  bus().PostEvent(EventID::ChooseItem, 1);
  TreatAll(pen_);
  ASSERT_TRUE(RunUntilState(GameState::PAUSE, 5));
  bus().PostEvent(EventID::ConfirmItem);
  // The list holds steps 0 to 3, so 4 is one past its end: no step is left and the win follows.
  EXPECT_EQ(level_->currentStep, 4);
  ASSERT_TRUE(RunUntil([&] { return IndexOf("WinLevel") < posted_.size(); }, 5));
  EXPECT_EQ(std::count(posted_.begin(), posted_.end(), "ShowInterBetweenStep"), static_cast<long>(adverts));
}

TEST_F(LevelChoiceTest, ARestartAfterAConfirmedChoiceContinuesAfterTheWholeChoice) {
  Build();
  stage_->saveStep = std::vector<StageStepData>{{0, StepId(MakeupStep::FOUNDATION)}, {1, StepId(MakeupStep::LIPSTICK)}};
  StartLevel();
  ASSERT_TRUE(RunUntil([&] { return !level_->isSetup; }, 2));
  // One saved entry stands for all three items: the replay applies item 0, named by the entry's
  // index 1, and jumps over the other two to the blush.
  EXPECT_EQ(level_->currentStep, 4);
  EXPECT_EQ(IndexOf("SelectItem"), posted_.size()) << "the choice is not offered again";
  EXPECT_EQ(Shown("lipstick")->name, "lipstick");
}

// --- The special step ---

TEST_F(LevelProgressTest, SkippingTheSpecialStepWhenItIsLastWinsAtOnce) {
  DragDrop* pen = MakeTool("Pen", {3, -3, 0});
  level_->hasSpecialStep = true;
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, pen, {MakeZone("A", {0, 0, 0})});
  MakeupStepInfo* brace = MakeZone("Brace", {0, -2, 0});
  brace->hideScratch = true;
  // With hideFirst off the brace is not hidden by that setting, so finding it inactive when the
  // offer comes is put down to hideScratch.
  brace->hideFirst = false;
  AddStep(MakeupStep::BRACE, MakeupStepType::DRAG, pen, {brace}).specialStep = true;
  StartLevel();
  TreatAll(pen);
  ASSERT_TRUE(RunUntil([&] { return IndexOf("SelectMainItem") < posted_.size(); }, 6));
  EXPECT_EQ(selected_.back().step, MakeupStep::BRACE);
  EXPECT_EQ(selected_.back().multipleCount, 1);
  EXPECT_FALSE(brace->gameObject()->activeSelf()) << "hideScratch zones hidden when offered";
  bus().PostEvent(EventID::ConfirmMainItem, false);
  ASSERT_TRUE(RunUntil([&] { return IndexOf("WinLevel") < posted_.size(); }, 4));
  // The brace was the last step already, so moving it to the end would change nothing and offer it
  // again at once. The level wins instead, with the index still on it.
  EXPECT_EQ(level_->currentStep, 1);
}

TEST_F(LevelProgressTest, ASkippedSpecialStepGoesToTheEndAndAChoiceAfterItIsOfferedAtOnce) {
  DragDrop* pen = MakeTool("Pen", {3, -3, 0});
  level_->hasSpecialStep = true;
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, pen, {MakeZone("A", {0, 0, 0})});
  AddStep(MakeupStep::BRACE, MakeupStepType::DRAG, pen, {MakeZone("Brace", {0, -2, 0})}).specialStep = true;
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, pen, {MakeZone("L0", {-1, -2, 0})}).multipleStep = true;
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, pen, {MakeZone("L1", {1, -2, 0})}).multipleStep = true;
  StartLevel();
  TreatAll(pen);
  ASSERT_TRUE(RunUntil([&] { return IndexOf("SelectMainItem") < posted_.size(); }, 6));
  // The list goes from foundation, brace, L0, L1 to foundation, L0, L1, brace. No frame runs
  // between this event and the checks, so the reordering and the new offer must happen inside the
  // event itself.
  bus().PostEvent(EventID::ConfirmMainItem, false);
  EXPECT_EQ(level_->stepDatas.back().makeupStep, MakeupStep::BRACE);
  EXPECT_EQ(level_->stepDatas[1].makeupStep, MakeupStep::LIPSTICK);
  EXPECT_EQ(posted_.back(), "SelectItem");
  EXPECT_EQ(selected_.back().multipleCount, 2);
  EXPECT_FALSE(level_->isContinueSpecialStep);
}

struct SubStepCase {
  int runLength;
  bool specialTaken;
  std::vector<std::string> kept;  // names of the run's steps left in the list
};

class LevelMainSubStepTest : public LevelProgressTest, public testing::WithParamInterface<SubStepCase> {};

// Calls HandleMainSubStep directly on a list that is never started, which is why the steps can do
// without tools and zones. The names tell the run's steps apart, as they share one kind.
TEST_P(LevelMainSubStepTest, TheSpecialStepDecidesWhichHalfOfTheRunIsKept) {
  const SubStepCase c = GetParam();
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, nullptr, {});
  for (int i = 0; i < c.runLength; ++i) {
    MakeupStepData& s = AddStep(MakeupStep::EYE_SHADOW, MakeupStepType::DRAG, nullptr, {});
    s.mainSubStep = true;
    s.name = "shadow" + std::to_string(i);
  }
  AddStep(MakeupStep::BLUSH, MakeupStepType::DRAG, nullptr, {});
  level_->isContinueSpecialStep = c.specialTaken;
  level_->currentStep = c.runLength;  // the run's last step: the level goes back to its first
  level_->HandleMainSubStep();
  EXPECT_EQ(level_->currentStep, 1);
  std::vector<std::string> kept;
  for (const MakeupStepData& s : level_->stepDatas)
    if (s.makeupStep == MakeupStep::EYE_SHADOW) kept.push_back(s.name);
  EXPECT_EQ(kept, c.kept);
  EXPECT_EQ(level_->stepDatas.back().makeupStep, MakeupStep::BLUSH);
}

// The first half is the run length divided by two, rounded down: 4 gives 2 and 2, 3 gives 1 and 2,
// 1 gives 0 and 1. A taken special step keeps the first part, a skipped one the rest, so a run of
// one disappears entirely when it was taken.
INSTANTIATE_TEST_SUITE_P(Runs, LevelMainSubStepTest,
                         testing::Values(SubStepCase{4, true, {"shadow0", "shadow1"}},
                                         SubStepCase{4, false, {"shadow2", "shadow3"}},
                                         SubStepCase{3, true, {"shadow0"}},
                                         SubStepCase{3, false, {"shadow1", "shadow2"}},
                                         SubStepCase{1, false, {"shadow0"}}, SubStepCase{1, true, {}}));

// Fault: the wrinkles of the half of a run the level dropped stayed on the face to the win.
TEST_F(LevelProgressTest, TheSpotsOfTheDroppedHalfOfARunGoWithIt) {
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, nullptr, {});
  std::vector<MakeupStepInfo*> wrinkles;
  for (int i = 0; i < 4; ++i) {
    wrinkles.push_back(MakeZone("Wrinkle" + std::to_string(i), {static_cast<float>(i), 1, 0}));
    wrinkles.back()->hideScratch = true;
    AddStep(MakeupStep::BOTOX, MakeupStepType::DRAG, nullptr, {wrinkles.back()}).mainSubStep = true;
  }
  // StartLevel is not used here, so the objects are activated by hand before the method is called.
  // Otherwise the activeSelf checks would not start from a level that is on.
  root_->SetActive(true);
  level_->isContinueSpecialStep = false;  // skipped: the second half stays
  // The index is on the run's first step this time, while the parameterised test calls from the
  // last one; the method has to find the whole run from either. Steps 1 and 2 are dropped, 3 and 4
  // stay.
  level_->currentStep = 1;
  level_->HandleMainSubStep();
  EXPECT_FALSE(wrinkles[0]->gameObject()->activeSelf());
  EXPECT_FALSE(wrinkles[1]->gameObject()->activeSelf());
  EXPECT_TRUE(wrinkles[2]->gameObject()->activeSelf()) << "still to be treated";
  EXPECT_TRUE(wrinkles[3]->gameObject()->activeSelf());
}

// Foundation, the special brace, a run of four eye-shadow sub steps, blush; each step has a
// tool of its own, as level content does (a tool flying off must not be the next step's).
class LevelSpecialRunTest : public LevelProgressTest {
 protected:
  // As built, the list is foundation 0, brace 1, shadows 2 to 5 and blush 6. The expected indices
  // in the tests below are those after halving or moving, not these.
  void Build() {
    level_->hasSpecialStep = true;
    AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, Pen("Pen0"), {MakeZone("Base", {0, 0, 0})});
    AddStep(MakeupStep::BRACE, MakeupStepType::DRAG, Pen("Pen1"), {MakeZone("Brace", {0, -2, 0})}).specialStep = true;
    for (int i = 0; i < 4; ++i) {
      MakeupStepData& s = AddStep(MakeupStep::EYE_SHADOW, MakeupStepType::DRAG, Pen("Pen" + std::to_string(i + 2)),
                                  {MakeZone("Shadow" + std::to_string(i), {static_cast<float>(i) - 1.5f, 1, 0})});
      s.mainSubStep = true;
      s.name = "shadow" + std::to_string(i);
    }
    AddStep(MakeupStep::BLUSH, MakeupStepType::DRAG, Pen("Pen6"), {MakeZone("Cheek", {1, 0, 0})});
  }
  DragDrop* Pen(const std::string& name) { return MakeTool(name, {3, -3, 0}, false); }
  DragDrop* CurrentTool() { return level_->CurrentStepData()->tool.get(); }
  // Plays every step from here to the win; the names of the steps played, in order.
  std::vector<std::string> PlayToTheEnd() {
    std::vector<std::string> played;
    const auto won = [&] { return IndexOf("WinLevel") < posted_.size(); };
    const auto waiting = [&] {  // the idle of a step whose zone is still to be treated
      const MakeupStepData* s = level_->CurrentStepData();
      // A step can be IDLE again after its zone was treated and before the level moves on. Without
      // the isFinish check such a step would be listed and played twice. Each step played this way
      // needs at least one zone.
      return level_->gameState == GameState::IDLE && s && !s->stepInfo[0]->isFinish;
    };
    // Three things end the loop: ten steps played, which stops a level that repeats itself, eight
    // seconds without either condition, or the win. The last test is needed because RunUntil also
    // succeeds on the win, when there is no step left to play.
    while (played.size() < 10 && RunUntil([&] { return won() || waiting(); }, 8) && !won()) {
      played.push_back(level_->CurrentStepData()->name);
      TreatAll(CurrentTool());
    }
    return played;
  }
};

TEST_F(LevelSpecialRunTest, TakingTheSpecialStepPlaysTheFirstHalfOfTheRunEachStepOnce) {
  Build();
  StartLevel();
  ASSERT_TRUE(RunUntilState(GameState::IDLE));
  TreatAll(CurrentTool());
  ASSERT_TRUE(RunUntil([&] { return IndexOf("SelectMainItem") < posted_.size(); }, 6));
  bus().PostEvent(EventID::ConfirmMainItem, true);
  EXPECT_TRUE(level_->isContinueSpecialStep);
  EXPECT_EQ(PlayToTheEnd(), (std::vector<std::string>{"BRACE", "shadow0", "shadow1", "BLUSH"}));
  const int32_t es = StepId(MakeupStep::EYE_SHADOW);
  // Saved indices follow the shortened list: with shadow2 and shadow3 gone, the blush has moved
  // from 6 to 4.
  EXPECT_EQ(
      *stage_->saveStep,
      (std::vector<StageStepData>{
          {0, StepId(MakeupStep::FOUNDATION)}, {1, StepId(MakeupStep::BRACE)}, {2, es}, {3, es}, {4, StepId(MakeupStep::BLUSH)}}));
}

TEST_F(LevelSpecialRunTest, ResumingInsideAHalvedRunContinuesWithItsNextKeptStep) {
  Build();
  stage_->saveStep = std::vector<StageStepData>{
      {0, StepId(MakeupStep::FOUNDATION)}, {1, StepId(MakeupStep::BRACE)}, {2, StepId(MakeupStep::EYE_SHADOW)}};
  StartLevel();
  ASSERT_TRUE(RunUntil([&] { return !level_->isSetup; }, 2));
  EXPECT_TRUE(level_->isContinueSpecialStep) << "its entry says the player took it";
  // Seven steps less the two of the dropped half. The halving has to be repeated on resume,
  // because the saved record holds indices and kinds but not the shortened list.
  EXPECT_EQ(level_->stepDatas.size(), 5u) << "the second half of the run left the list again";
  EXPECT_EQ(PlayToTheEnd(), (std::vector<std::string>{"shadow1", "BLUSH"}));
}

TEST_F(LevelSpecialRunTest, ASpecialStepSkippedBeforeALaterSaveIsMovedToTheEndOnResume) {
  Build();
  // Index 1 was the brace when the level was built, yet the record has an eye shadow there. That
  // fits a list from which the brace had been moved away, so the level must take it as skipped and
  // repeat the move before it matches the entry.
  stage_->saveStep = std::vector<StageStepData>{{0, StepId(MakeupStep::FOUNDATION)}, {1, StepId(MakeupStep::EYE_SHADOW)}};
  StartLevel();
  ASSERT_TRUE(RunUntil([&] { return !level_->isSetup; }, 2));
  EXPECT_FALSE(level_->isContinueSpecialStep);
  EXPECT_EQ(level_->stepDatas.back().makeupStep, MakeupStep::BRACE);
  EXPECT_EQ(IndexOf("SelectMainItem"), posted_.size()) << "offered again only at the end";
}

}  // namespace
