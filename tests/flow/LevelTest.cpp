// The hint-and-drag level: drops judged by distance, touch and dependencies, decoys that play
// again without counting, the hint by itself on the first stage and on `firstTapLevelIndex`,
// the reminder after 10 s elsewhere, the splash sent away at the start, and the win with or
// without the last loop.
#include "flow/Level.h"

#include <gtest/gtest.h>

#include <any>
#include <vector>

#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "model/LevelServices.h"
#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "play/DragDrop.h"
#include "support/EngineFixture.h"

using namespace lumora;

namespace {

// Builds a hint-and-drag level by hand, plays it by reporting drops, and checks the state of its
// steps and the events it posts. SetUp places a data manager over forty unlocked stages and
// registers a recorder for eight events. MakeLevel selects the stage, assembles the level while
// inactive, applies the test's changes and only then activates it. Drop moves an item and posts
// CheckDrag. What the level posts in answer lands in heard_ in order, each entry with its time,
// and Of filters it by event.
struct Heard {
  EventID id;
  double at;
  std::any arg;
};

class LevelTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    auto stages = std::make_shared<StagesAsset>();
    for (int i = 0; i < 40; ++i) {
      auto s = std::make_shared<StageData>();
      s->name = s->id = "Level_" + std::to_string(i + 1);
      s->index = i;
      s->level = i + 1;
      s->isUnlocked = true;
      stages->list.push_back(s);
    }
    engine::GameObject* d = engine::GameObject::Create("DataManager");
    // Kept inactive until stagesAsset is assigned, so the manager wakes up with its stages in
    // place.
    d->SetActive(false);
    data_ = d->AddComponent<DataManager>();
    data_->stagesAsset = stages;
    d->SetActive(true);
    for (EventID id : {EventID::ShowTutorial, EventID::Status, EventID::SuggestTouchHint, EventID::FinishLevel,
                       EventID::WinLevel, EventID::LevelContent, EventID::ShowHideItem, EventID::HideSplash})
      EventDispatcher::Instance().RegisterListener(id, EventCallback(this, "Hear", [this, id](const std::any& a) {
        // The time is stored with the event so that tests can measure delays from a moment they
        // choose.
        heard_.push_back({id, clock().realtimeSinceStartup(), a});
      }));
  }
  void TearDown() override {
    // The callback passed for removal has no function, so the match rests on the owner and the
    // name "Hear". Both must stay the same as in SetUp.
    for (EventID id : {EventID::ShowTutorial, EventID::Status, EventID::SuggestTouchHint, EventID::FinishLevel,
                       EventID::WinLevel, EventID::LevelContent, EventID::ShowHideItem, EventID::HideSplash})
      EventDispatcher::Instance().RemoveListener(id, EventCallback(this, "Hear", nullptr));
  }

  // A level on stage `stageIndex` with `steps` items at x = 0, 1, 2 ... and targets at y = 3.
  Level* MakeLevel(int stageIndex, int steps, const std::function<void(Level&)>& tune = {}) {
    // Comes before the level is activated, because the stage's index decides how the level offers
    // its hint.
    data_->SetCurrentStage(data_->StagesAsset()->list[static_cast<size_t>(stageIndex)]);
    root_ = engine::GameObject::Create("Level_" + std::to_string(stageIndex + 1));
    // Inactive while it is assembled, so that nothing starts before `tune` has made its changes.
    root_->SetActive(false);
    auto* level = root_->AddComponent<Level>();
    engine::GameObject* character = engine::GameObject::Create("Girl", &root_->transform());
    auto* skeleton = character->AddComponent<engine::SkeletonAnimation>();
    skeleton->skeletonDataAsset = engine().Service<engine::SkeletonAssets>().Get("girl");
    skeleton->startingAnimation = "idle";
    level->anim = skeleton;
    engine::GameObject* group = engine::GameObject::Create("Items", &root_->transform());
    level->itemGroup = group;
    for (int i = 0; i < steps; ++i) {
      engine::GameObject* item = engine::GameObject::Create("Item" + std::to_string(i), &group->transform());
      item->transform().SetPosition({static_cast<float>(i), 0, 0});
      item->AddComponent<DragDrop>();
      engine::GameObject* target = engine::GameObject::Create("Target" + std::to_string(i), &root_->transform());
      target->transform().SetPosition({static_cast<float>(i), 3, 0});
      StepData step;
      step.item = item;
      step.target = &target->transform();
      // Items start 3 units below their targets, so with the default 0.5 an untouched item is well
      // out of reach.
      step.distance = 0.5f;
      step.index = i;
      step.animName = "ouch";  // 0.8 s
      level->stepDatas.push_back(step);
    }
    if (tune) tune(*level);
    root_->SetActive(true);
    // One frame lets the level start; what it posts meanwhile is already in heard_.
    Frames(1);
    return level;
  }
  // The item of step `i` released at (x, y), as the drag tool reports a release.
  void Drop(Level& level, size_t i, float x, float y) {
    engine::GameObject* item = level.stepDatas[i].item.get();
    // The position is set before the event, since the level judges the item from where it stands.
    item->transform().SetPosition({x, y, 0});
    EventDispatcher::Instance().PostEvent(EventID::CheckDrag, item);
  }
  std::vector<Heard> Of(EventID id) const {
    // Copies are returned, so a result stays usable after heard_ grows or is cleared.
    std::vector<Heard> out;
    for (const Heard& h : heard_)
      if (h.id == id) out.push_back(h);
    return out;
  }
  std::vector<bool> Statuses() const {
    std::vector<bool> out;
    // any_cast throws if a Status event carries anything but a bool, so the payload's type is
    // checked as well.
    for (const Heard& h : Of(EventID::Status)) out.push_back(std::any_cast<bool>(h.arg));
    return out;
  }

  DataManager* data_ = nullptr;
  engine::GameObject* root_ = nullptr;
  std::vector<Heard> heard_;
};

TEST_F(LevelTest, DropsAreJudgedByDistanceTouchAndDependencies) {
  Level* level = MakeLevel(5, 3, [](Level& l) {
    l.stepDatas[1].interactType = InteractType::FAR;
    l.stepDatas[1].distance = 2.0f;
    l.stepDatas[2].interactType = InteractType::TOUCH;
    l.stepDatas[2].listIndexDependent = {0};
  });
  Drop(*level, 0, 0.2f, 2.2f);  // 0.82 from its target: too far for NEAR 0.5
  Frames(1);
  EXPECT_FALSE(level->stepDatas[0].isPass);
  EXPECT_FALSE(level->isLockAction);
  EXPECT_EQ(Statuses(), (std::vector<bool>{false, true}));  // locked for the judging, free again

  Drop(*level, 2, 2, 0);  // a touch, but step 0 is not won yet
  Frames(1);
  EXPECT_FALSE(level->stepDatas[2].isPass);

  // FAR turns the rule round: the drop counts because 3 units is more than the step's distance of
  // 2.
  Drop(*level, 1, 1, 0);  // FAR: 3 units from its target
  EXPECT_TRUE(level->stepDatas[1].isPass);
  EXPECT_TRUE(level->isLockAction);
  EXPECT_FALSE(level->stepDatas[1].item->activeSelf());
  // Exactly on its target, so only the lock can be the reason for refusing it.
  Drop(*level, 0, 0, 3);  // refused while the reaction plays
  EXPECT_FALSE(level->stepDatas[0].isPass);
  // Outlasts the 0.8 s reaction, after which the lock is released.
  Seconds(1.0);
  EXPECT_FALSE(level->isLockAction);
  // Only the accepted drop counts; the two misjudged ones and the one made under the lock left the
  // number alone.
  EXPECT_EQ(level->step, 1);

  // About 0.14 from the target, within the 0.5 allowed.
  Drop(*level, 0, 0.1f, 2.9f);
  Seconds(1.0);
  // The same touch that failed earlier; it passes now that step 0, on which it depends, is won.
  Drop(*level, 2, 2, 0);
  EXPECT_TRUE(level->stepDatas[2].isPass);
}

TEST_F(LevelTest, ADecoyPlaysAgainAndAgainWithoutCounting) {
  Level* level = MakeLevel(5, 3, [](Level& l) {
    // isTrue false makes step 0 a decoy, leaving two steps that the win needs.
    l.stepDatas[0].isTrue = false;
    l.stepDatas[1].interactType = InteractType::TOUCH;
    l.stepDatas[2].interactType = InteractType::TOUCH;
  });
  for (int round = 1; round <= 2; ++round) {
    Drop(*level, 0, 0, 3);
    Seconds(3.0);
    // `step` goes up for a decoy too, so it counts reactions played, not progress.
    EXPECT_EQ(level->step, round);
    EXPECT_TRUE(level->stepDatas[0].item->activeSelf()) << "a decoy's item stays to be played again";
  }
  Drop(*level, 1, 1, 0);
  Seconds(3.0);
  // Three reactions have played in a level of three steps, yet step 2 is still open: the win
  // depends on the real steps, not on the value of `step`.
  EXPECT_FALSE(level->isWin);
  Drop(*level, 2, 2, 0);
  Seconds(3.0);
  EXPECT_TRUE(level->isWin);
  EXPECT_EQ(Of(EventID::FinishLevel).size(), 1u);
}

TEST_F(LevelTest, TheHintShowsByItselfOnTheFirstStageAndOnFirstTapLevelIndexOnly) {
  struct Case {
    int stage;
    bool hintByItself;
  };
  // These are indexes, not level numbers: 34 is Level_35.
  for (const Case c : {Case{0, true}, Case{34, true}, Case{5, false}}) {
    // Cleared before the level is made, because its HideSplash goes out during the start and must
    // be counted for this case.
    heard_.clear();
    Level* level = MakeLevel(c.stage, 3);
    const double start = clock().realtimeSinceStartup();
    // Long enough for the reminder at 10 s plus one checking interval, so an absent event is truly
    // absent.
    Seconds(12.0);
    const auto hints = Of(EventID::ShowTutorial);
    const auto reminders = Of(EventID::SuggestTouchHint);
    EXPECT_EQ(Of(EventID::HideSplash).size(), 1u) << "nothing to set up: the splash goes as the level starts";
    if (c.hintByItself) {
      ASSERT_EQ(hints.size(), 1u) << "stage " << c.stage;
      // Two delays add up: the wait before the level asks for the hint, then the hint's own.
      EXPECT_NEAR(hints[0].at - start, Level::kAutoHintDelay + Level::kHintDelay, 0.05);
      const auto& where = std::any_cast<const std::vector<engine::Vector2>&>(hints[0].arg);
      // The hint's path runs from the first item at (0, 0) to its target at (0, 3).
      EXPECT_EQ(where, (std::vector<engine::Vector2>{{0, 0}, {0, 3}}));
      EXPECT_TRUE(reminders.empty());
      EXPECT_TRUE(level->hintEnable);
    } else {
      EXPECT_TRUE(hints.empty());
      ASSERT_EQ(reminders.size(), 1u);
      // The timer is looked at only at intervals, so the reminder may come up to one interval
      // late.
      EXPECT_NEAR(reminders[0].at - start, Level::kReminderSeconds, Level::kReminderCheckSeconds + 0.05);
    }
    // The old level has to be gone before the next case, or its events would mix with the new
    // level's.
    engine::GameObject::Destroy(root_);
    Frames(1);
  }
}

TEST_F(LevelTest, TheWinSkipsTheLastLoopOnlyWhenAskedTo) {
  for (const bool skip : {true, false}) {
    heard_.clear();
    Level* level = MakeLevel(5, 3, [skip](Level& l) {
      l.isSkipLastIdle = skip;
      for (StepData& s : l.stepDatas) {
        // A touch counts wherever the item is released, so all drops here can use (0, 0).
        s.interactType = InteractType::TOUCH;
        s.animLoop = "happy";  // 1.5 s
      }
    });
    for (size_t i = 0; i < 2; ++i) {
      Drop(*level, i, 0, 0);
      // Reaction and loop take 0.8 + 1.5 = 2.3 s, so each step is over before the next drop.
      Seconds(3.0);
    }
    // Taken right before the last drop, as the finish is measured from there.
    const double last = clock().realtimeSinceStartup();
    Drop(*level, 2, 0, 0);
    Seconds(4.0);
    const auto finish = Of(EventID::FinishLevel);
    ASSERT_EQ(finish.size(), 1u) << "skip " << skip;
    // With the last loop skipped only the 0.8 s reaction remains; otherwise the loop's 1.5 s
    // follows and the finish comes at 2.3 s.
    EXPECT_NEAR(finish[0].at - last, skip ? 0.8 : 2.3, 0.1) << "skip " << skip;
    Seconds(3.0);
    EXPECT_EQ(Of(EventID::WinLevel).size(), 1u);
    engine::GameObject::Destroy(root_);
    Frames(1);
  }
}

TEST_F(LevelTest, CoversDarkenTheFirstThreeItemsWhileAReactionPlays) {
  // Four items, one more than the covers, show that the number of covers stops at three.
  Level* level = MakeLevel(5, 4);
  ASSERT_EQ(level->itemCovers.size(), 3u);
  EXPECT_EQ(level->itemCovers[0]->gameObject()->name(), "ItemCover1");
  Drop(*level, 3, 3, 3);
  // Still inside the 0.8 s reaction, with the fade to 0.4 already complete.
  Seconds(0.55);
  EXPECT_NEAR(level->itemCovers[0]->color.a, 0.4f, 0.02f);
  // By now the reaction is over and the cover has faded out again.
  Seconds(3.0);
  EXPECT_NEAR(level->itemCovers[0]->color.a, 0.0f, 0.02f);
}

}  // namespace

// A drag level after a makeover level's win started at the win's zoomed-out view, and on a
// tablet at the wide base view: its character stood small in the middle. It frames itself.
TEST_F(LevelTest, TheLevelFramesTheCameraWhateverTheLevelBeforeLeftIt) {
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->orthographicSize = 12.5f;  // zoomed out by a win
  // The three sizes differ, so a result of 7.5 can come only from frameOrthoByScreen, not from the
  // base view or the size left behind.
  LevelServices::State().originOrthoByScreen = [] { return 10.0f; };
  LevelServices::State().frameOrthoByScreen = [] { return 7.5f; };
  // Camera and size functions must be in place by now, because the level frames the view as it
  // starts.
  MakeLevel(0, 1);
  EXPECT_FLOAT_EQ(camera->orthographicSize, 7.5f);
}
