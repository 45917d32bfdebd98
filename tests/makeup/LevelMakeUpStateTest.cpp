// The level's state rules: which requests SwitchState carries out from which state, the
// warning a refused one leaves, the save that entering FINAL makes, and requests and events
// that arrive at the wrong moment.
#include <gtest/gtest.h>

#include "data/StageData.h"
#include "makeup/LevelMakeUpFixture.h"

using namespace makeup_test;
using engine::LogLevel;

namespace {

// One request: the level stands in `from`, is asked for `to`, and either takes it or stays where
// it was.
struct Transition {
  GameState from;
  int32_t to;  // a GameState value, or one outside the enumeration
  bool carriedOut;
};

class SwitchStateTable : public LevelTest, public testing::WithParamInterface<Transition> {};

TEST_P(SwitchStateTable, CarriesOutExactlyTheAllowedRequests) {
  const Transition t = GetParam();
  // The step needs neither tool nor zones, since no frame is run and only the switch itself is
  // judged.
  MakeupStepData& step = AddStep(MakeupStep::LIPSTICK, MakeupStepType::ERASE, nullptr, {});
  step.multipleStep = true;  // keeps FINAL from saving; saving has its own test
  // Written directly, because going through SwitchState would be subject to the very rules under
  // test.
  level_->gameState = t.from;
  const auto requested = static_cast<GameState>(t.to);

  level_->SwitchState(requested);

  // A refused request must leave the old state in place, and an accepted one must arrive even when
  // its value lies outside the enumeration.
  EXPECT_EQ(level_->gameState, t.carriedOut ? requested : t.from);
  if (t.carriedOut) {
    EXPECT_TRUE(log_.Entries().empty());
  } else {
    // Exactly one warning per refusal, naming both states. The log must be empty in the accepted
    // case, so a warning always means a refusal.
    ASSERT_EQ(log_.Entries().size(), 1u);
    EXPECT_EQ(log_.Entries()[0].level, LogLevel::Warning);
    EXPECT_EQ(log_.Entries()[0].text,
              "[STATE] ERROR: " + std::string(ToString(t.from)) + " to " + std::string(ToString(requested)));
  }
}

// Builds the full table of 6 states by 8 requests, 48 cases. Asking for the current state again is
// refused for INTRO, IDLE, ACTION and FINAL: ACTION to ACTION fails because ACTION is granted from
// IDLE alone.
std::vector<Transition> AllTransitions() {
  constexpr GameState N = GameState::NONE, In = GameState::INTRO, Id = GameState::IDLE, A = GameState::ACTION,
                      F = GameState::FINAL, P = GameState::PAUSE;
  std::vector<Transition> out;
  for (GameState from : {N, In, Id, A, F, P}) {
    for (int32_t to : {0, 1, 2, 3, 4, 5, 7, -1}) {
      bool allowed = true;  // NONE, PAUSE and values outside 1..4 always
      if (to == 1) allowed = from == N || from == F;
      // ACTION leads back to IDLE and not straight to FINAL, so a step that ends with an action
      // passes through IDLE first.
      if (to == 2) allowed = from == In || from == A;
      if (to == 3) allowed = from == Id;
      if (to == 4) allowed = from == Id;
      out.push_back({from, to, allowed});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryPair, SwitchStateTable, testing::ValuesIn(AllTransitions()),
                         [](const testing::TestParamInfo<Transition>& p) {
                           // Values without a name are shifted by 10 to avoid a minus sign, which
                           // GoogleTest does not accept in a test name: -1 becomes Value9 and 7
                           // becomes Value17.
                           const std::string to = ToString(static_cast<GameState>(p.param.to)).empty()
                                                      ? "Value" + std::to_string(p.param.to + 10)
                                                      : std::string(ToString(static_cast<GameState>(p.param.to)));
                           return std::string(ToString(p.param.from)) + "_to_" + to;
                         });

class LevelStateTest : public LevelTest {};

// Four requests for FINAL against one stage record, of which only the first may be saved: a plain
// step, an item of a choice, a refused request and a replay.
TEST_F(LevelStateTest, EnteringFinalSavesTheStepUnlessItIsAnItemOfAChoice) {
  auto stage = std::make_shared<StageData>();
  int saves = 0;
  LevelServices::State().currentStage = [stage] { return stage; };
  LevelServices::State().saveGameData = [&saves] { ++saves; };
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::ERASE, nullptr, {});
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::ERASE, nullptr, {}).multipleStep = true;
  // The level is not started here, and during setup nothing is saved, so the flag must be cleared
  // before the first request.
  level_->isSetup = false;

  level_->gameState = GameState::IDLE;
  level_->SwitchState(GameState::FINAL);
  // The saved list is optional and absent until something is stored, so it is checked before it is
  // read.
  ASSERT_TRUE(stage->saveStep.has_value());
  EXPECT_EQ(*stage->saveStep, (std::vector<StageStepData>{{0, static_cast<int32_t>(MakeupStep::FOUNDATION)}}));
  EXPECT_EQ(saves, 1);

  level_->currentStep = 1;
  level_->gameState = GameState::IDLE;
  level_->SwitchState(GameState::FINAL);
  EXPECT_EQ(level_->gameState, GameState::FINAL);
  EXPECT_EQ(stage->saveStep->size(), 1u) << "an item is saved when the choice is confirmed";

  // Back on the step that can be saved, with the level still in FINAL from the request before.
  // Only the refusal keeps a second entry out.
  level_->currentStep = 0;
  level_->SwitchState(GameState::FINAL);  // refused from FINAL: nothing saved
  EXPECT_EQ(stage->saveStep->size(), 1u);

  level_->isSetup = true;  // a replay records nothing new
  level_->gameState = GameState::IDLE;
  level_->SwitchState(GameState::FINAL);
  EXPECT_EQ(stage->saveStep->size(), 1u);
  EXPECT_EQ(saves, 1);
}

// The event asks for INTRO, which is granted only from NONE or FINAL. A late event must not
// restart a step that is idle or in the middle of its action.
TEST_F(LevelStateTest, HideSplashDuringAStepIsRefusedAndChangesNothing) {
  DragDrop* tool = MakeTool("Brush", {3, -3, 0});
  MakeupStepInfo* zone = MakeZone("Cheek", {0, 0, 0});
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, tool, {zone});
  PlayToIdle();
  // Drops what starting the level may have logged, so the warnings found below come from the
  // posted events.
  log_.Clear();

  bus().PostEvent(EventID::HideSplash, true);
  EXPECT_EQ(level_->gameState, GameState::IDLE);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "[STATE] ERROR: IDLE to INTRO"));

  level_->SwitchState(GameState::ACTION);
  bus().PostEvent(EventID::HideSplash, true);
  EXPECT_EQ(level_->gameState, GameState::ACTION);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "[STATE] ERROR: ACTION to INTRO"));
  // A refused request must not leave a pending state change behind for a later frame to act on.
  EXPECT_FALSE(level_->changeState);
}

// One event finishes all zones of the step, not just one. Two zones are used so that the second
// zone's request, which arrives after the first has already moved the level to ACTION, can be seen
// as a refusal.
TEST_F(LevelStateTest, WinDrawCountsOnlyInTheIdleOfADrawStep) {
  MakeupStepInfo* brow = MakeZone("Brow", {0, 1, 0});
  MakeupStepInfo* other = MakeZone("Brow2", {1, 1, 0});
  AddStep(MakeupStep::EYE_BROWN_LINER, MakeupStepType::DRAW, nullptr, {brow, other});
  PlayToIdle();

  level_->SwitchState(GameState::ACTION);
  bus().PostEvent(EventID::WinDraw);
  EXPECT_FALSE(brow->isFinish) << "ignored during ACTION";
  // ACTION may return to IDLE, which puts the level where the same event counts.
  level_->SwitchState(GameState::IDLE);

  // The count below must cover this one event alone.
  log_.Clear();
  bus().PostEvent(EventID::WinDraw);
  EXPECT_TRUE(brow->isFinish);
  EXPECT_TRUE(other->isFinish);
  EXPECT_FALSE(brow->gameObject()->activeSelf());
  EXPECT_FALSE(other->gameObject()->activeSelf());
  EXPECT_EQ(level_->gameState, GameState::ACTION);
  EXPECT_EQ(log_.Count(LogLevel::Warning, "[STATE] ERROR: ACTION to ACTION"), 1u) << "the second zone's request";

  // The actions hand the level back, the pass sees every zone done, the step ends.
  ASSERT_TRUE(RunUntilState(GameState::FINAL, 2));
}

// The level is idle here, so the state would allow the event; only the kind of step makes it
// ignored.
TEST_F(LevelStateTest, WinDrawInAnotherKindOfStepIsIgnored) {
  DragDrop* tool = MakeTool("Brush", {3, -3, 0});
  MakeupStepInfo* zone = MakeZone("Cheek", {0, 0, 0});
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, tool, {zone});
  PlayToIdle();
  bus().PostEvent(EventID::WinDraw);
  EXPECT_FALSE(zone->isFinish);
  EXPECT_EQ(level_->gameState, GameState::IDLE);
}

TEST_F(LevelStateTest, APopupChangesNothing) {
  DragDrop* tool = MakeTool("Brush", {3, -3, 0});
  MakeupStepInfo* zone = MakeZone("Cheek", {0, 0, 0});
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, tool, {zone});
  PlayToIdle();
  // Set before the drag, so the whole way from idle to action happens with the popup open.
  level_->SetPopup(true);
  DragWorkingPointTo(tool, zone->target->position());
  EXPECT_EQ(level_->gameState, GameState::ACTION) << "the step goes on under the popup";
}

TEST_F(LevelStateTest, LeavingTheSceneRemovesTheBusHandlers) {
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAW, nullptr, {MakeZone("Z", {})});
  StartLevel();
  // A reference to the live table, not a copy, so the checks after the scene is left see the
  // handlers removed.
  const auto& normal = bus().Listeners(EventType::Normal);
  ASSERT_TRUE(normal.contains(EventID::ConfirmMainItem));
  // Other objects may listen to this event as well, so the test expects one handler fewer rather
  // than none. For ConfirmMainItem the list itself must become empty.
  const size_t before = normal.at(EventID::HideSplash)->size();
  // Deactivating the root is enough; the handlers must go without the level being destroyed.
  root_->SetActive(false);
  EXPECT_EQ(normal.at(EventID::HideSplash)->size(), before - 1);
  EXPECT_TRUE(normal.at(EventID::ConfirmMainItem)->empty());
}

}  // namespace
