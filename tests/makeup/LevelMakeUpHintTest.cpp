// The HUD's pointing hand while a step waits: ShowTutorial with [where to take the tool, where
// to bring it] the first time a kind of step is met in a run and after six seconds of game time
// without progress; an empty ShowTutorial as soon as the tool is taken or the step moves on.
#include <gtest/gtest.h>

#include "makeup/LevelMakeUpFixture.h"

using namespace makeup_test;

namespace {

class LevelHintTest : public LevelTest {
 protected:
  LevelHintTest() {
    bus().RegisterListener(EventID::ShowTutorial, EventCallback(this, "ShowTutorial", [this](const std::any& p) {
                             hands_.push_back({Now(), std::any_cast<std::vector<engine::Vector2>>(p)});
                           }));
  }
  struct Hand {
    double time;
    std::vector<engine::Vector2> path;  // empty: hidden
  };
  bool Shown() const { return !hands_.empty() && !hands_.back().path.empty(); }
  std::vector<Hand> hands_;
};

void ExpectNear(engine::Vector2 a, engine::Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
}

}  // namespace

TEST_F(LevelHintTest, TheFirstStepOfAKindShowsTheWayFromTheToolToItsSpotUntilTheToolIsTaken) {
  DragDrop* bottle = MakeTool("Bottle", {2, -3, 0});  // tip 0.5 below the middle, on its collider
  MakeupStepInfo* cheek = MakeZone("Cheek", {0, 0, 0});
  MakeupStepInfo* chin = MakeZone("Chin", {0, -1.5f, 0});
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, bottle, {cheek, chin});
  StartLevel();
  ASSERT_TRUE(RunUntilState(GameState::IDLE));
  Step();
  ASSERT_TRUE(Shown()) << "the step's first waiting frame";
  ASSERT_EQ(hands_.back().path.size(), 2u);
  ExpectNear(hands_.back().path[0], Tip(bottle)->position());
  ExpectNear(hands_.back().path[1], cheek->target->position());

  DragWorkingPointTo(bottle, {1, -1, 0});  // taken, not yet anywhere
  EXPECT_FALSE(Shown()) << "taking the tool sends the hand away";
  Release(bottle);
  Run(5.5);
  EXPECT_FALSE(Shown());
  Run(1);
  ASSERT_TRUE(Shown()) << "six seconds without progress";
  EXPECT_NEAR(hands_.back().time - hands_.front().time, 6, 0.1);
  ExpectNear(hands_.back().path[1], cheek->target->position());

  DragWorkingPointTo(bottle, cheek->target->position());
  EXPECT_FALSE(Shown());
  Release(bottle);
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 3));
  Run(5.5);
  EXPECT_FALSE(Shown()) << "the treated cheek was progress: the six seconds start again";
  Run(1);
  ASSERT_TRUE(Shown());
  ExpectNear(hands_.back().path[1], chin->target->position());  // the next spot still to treat
}

TEST_F(LevelHintTest, AKindMetBeforeWaitsSixSecondsAndATipOffTheToolIsReachedFromItsBody) {
  // The spray's nozzle (its working point) lies beyond its collider: the finger cannot take it
  // there, so the hand starts on the body and ends where the body must go for the nozzle to
  // reach the spot.
  DragDrop* spray = MakeTool("Spray", {2, -3, 0}, true, {-0.4f, 1.2f, 0});
  DragDrop* other = MakeTool("Other", {-2, -3, 0});
  MakeupStepInfo* lip = MakeZone("Lip", {0, -1, 0});
  MakeupStepInfo* brow = MakeZone("Brow", {0, 1, 0});
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, spray, {lip});
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, other, {brow});
  StartLevel();
  ASSERT_TRUE(RunUntilState(GameState::IDLE));
  Step();
  ASSERT_TRUE(Shown());
  const engine::Vector2 from = hands_.back().path[0], to = hands_.back().path[1];
  auto* body = spray->gameObject()->GetComponent<engine::Collider2D>();
  EXPECT_TRUE(body->OverlapPoint(from)) << "the hand starts where the tool can be taken";
  const Vector3 tip = Tip(spray)->position();
  EXPECT_NEAR(to.x - from.x, lip->target->position().x - tip.x, 1e-4f);
  EXPECT_NEAR(to.y - from.y, lip->target->position().y - tip.y, 1e-4f);

  DragWorkingPointTo(spray, lip->target->position());
  Release(spray);
  ASSERT_TRUE(RunUntil([&] { return level_->currentStep == 1 && level_->gameState == GameState::IDLE; }, 6));
  const double idle = Now();
  const size_t before = hands_.size();
  Run(5.5);
  EXPECT_FALSE(Shown()) << "a lipstick step was met already in this run";
  EXPECT_EQ(hands_.size(), before);
  ASSERT_TRUE(RunUntil([&] { return Shown(); }, 1));
  EXPECT_NEAR(Now() - idle, 6, 0.1);
}

TEST_F(LevelHintTest, RubbingIsProgressAndTheHandPointsAtThePictureToRub) {
  DragDrop* sponge = MakeTool("Sponge", {2, -3, 0});
  MakeupStepInfo* mud = MakeZone("Mud", {0, 0.5f, 0}, 40, 4);  // a 4 x 4 unit picture
  mud->ratio = 0.95f;
  AddStep(MakeupStep::CLEAR_MASK, MakeupStepType::RESTORE, sponge, {mud});
  StartLevel();
  ASSERT_TRUE(RunUntilState(GameState::IDLE));
  Step();
  ASSERT_TRUE(Shown());
  ExpectNear(hands_.back().path[1], Mask(mud)->transform()->position());

  DragWorkingPointTo(sponge, {-1.5f, 2, 0});
  for (int i = 0; i < 240; ++i) MoveWorkingPointTo(sponge, {-1.5f + 3.0f * (i % 60) / 60.0f, 2 - 0.05f * (i / 60), 0});
  EXPECT_FALSE(Shown()) << "four seconds of rubbing";
  Run(5.5);
  EXPECT_FALSE(Shown()) << "the six seconds count from the last stroke";
  ASSERT_TRUE(RunUntil([&] { return Shown(); }, 1));
  Release(sponge);
}

TEST_F(LevelHintTest, NoHandWhileAStepRunsByItselfOrBetweenSteps) {
  AddStep(MakeupStep::CUCUMBER, MakeupStepType::AUTO, nullptr, {MakeZone("Eye", {0, 0, 0})});
  StartLevel();
  ASSERT_TRUE(RunUntil([&] { return IndexOf("WinLevel") < posted_.size(); }, 15));
  EXPECT_TRUE(hands_.empty());
}
