// The level list: the grid gets one item per stage on its first opening and scrolls to the
// current stage, makes only the cells in view, refreshes the cells a win changed, shows locks
// on locked stages, starts a stage from its cell, and hides the way back on the last level.
#include "screens/UIListLevel.h"

#include <gtest/gtest.h>

#include "app/SceneLoading.h"
#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "data/StagesAsset.h"
#include "platform/localization/Localization.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "screens/ScreensComponents.h"
#include "screens/UILevel.h"
#include "support/EngineFixture.h"
#include "ui/UIAnimation.h"
#include "ui/UIManager.h"

using namespace lumora;
using engine::GameObject;
using engine::RectTransform;

namespace {

class UIListLevelTest : public testing_support::EngineTest {
 protected:
  void Build(int stageCount, int current, int unlocked) {
    RegisterAppComponents();  // the cell template is a prefab file
    ASSERT_TRUE(engine::Localization::Load());
    engine::Localization::SetCurrentLanguage("English");
    auto stages = std::make_shared<StagesAsset>();
    for (int i = 0; i < stageCount; ++i) {
      auto s = std::make_shared<StageData>();
      s->name = s->id = "Level_" + std::to_string(i + 1);
      s->index = i;
      s->level = i + 1;
      s->isUnlocked = i < unlocked;
      s->isSelected = i == current;
      stages->list.push_back(s);
    }
    GameObject* d = GameObject::Create("DataManager");
    d->SetActive(false);
    data_ = d->AddComponent<DataManager>();
    data_->stagesAsset = stages;
    d->SetActive(true);
    data_->SetCurrentStage(stages->list[static_cast<size_t>(current)]);

    RectTransform* ui = RectTransform::Create("UI");
    ui->gameObject()->SetActive(false);
    ui->gameObject()->AddComponent<engine::Canvas>();
    ui->gameObject()->AddComponent<UIManager>();
    RectTransform* screen = RectTransform::Create("ListLevel", ui);
    screen->Stretch();
    auto* anim = screen->gameObject()->AddComponent<UIAnimation>();
    anim->navigation = UIAnimation::NavigationType::Screen;
    list_ = screen->gameObject()->AddComponent<UIListLevel>();
    list_->btnBack = RectTransform::Create("Back", screen)->gameObject()->AddComponent<engine::Button>();
    RectTransform* gridRect = RectTransform::Create("Grid", screen);
    gridRect->sizeDelta = {1000, 1400};
    grid_ = gridRect->gameObject()->AddComponent<engine::GridView>();
    grid_->columnCount = 3;
    grid_->cellSize = {300, 340};
    grid_->spacing = {20, 20};
    list_->gridView = grid_;
    ui->gameObject()->SetActive(true);
    Frames(1);
  }
  void Open() {
    list_->Show(nullptr);
    Seconds(0.5);
  }
  UILevel* Cell(int index) const {
    GameObject* cell = grid_->CellAt(index);
    return cell ? cell->GetComponent<UILevel>() : nullptr;
  }

  DataManager* data_ = nullptr;
  UIListLevel* list_ = nullptr;
  engine::GridView* grid_ = nullptr;
};

TEST_F(UIListLevelTest, FirstOpeningWithFiftyStagesScrollsToTheCurrentOneAndMakesOnlyTheCellsInView) {
  Build(50, 7, 8);
  Open();
  EXPECT_EQ(grid_->padding.left, 30);  // (1000 - 3 x 300 - 2 x 20) / 2: the columns stand in the middle
  EXPECT_EQ(grid_->itemCount(), 50);
  const std::vector<int> shown = grid_->ShownItems();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 6);  // the row of stage 7 (items 6, 7, 8) starts the view
  // 1400 tall, 360 a row: at most five rows in view, one more made as they scroll in.
  EXPECT_LE(grid_->cellsMade(), 18);
  ASSERT_NE(Cell(7), nullptr);
  EXPECT_EQ(Cell(7)->text->text, "Level 8");
  EXPECT_TRUE(list_->btnBack->gameObject()->activeSelf());
}

TEST_F(UIListLevelTest, LockedCellsShowTheirLocksAndCannotBePressed) {
  Build(12, 0, 1);
  Open();
  UILevel* open = Cell(0);
  UILevel* locked = Cell(1);
  ASSERT_TRUE(open && locked);
  EXPECT_FALSE(open->iconLock->activeSelf());
  EXPECT_TRUE(open->img->gameObject()->activeSelf());
  EXPECT_TRUE(open->btn->interactable);
  EXPECT_TRUE(locked->iconLock->activeSelf());
  EXPECT_TRUE(locked->imgLock->activeSelf());
  EXPECT_FALSE(locked->img->gameObject()->activeSelf());
  EXPECT_FALSE(locked->btn->interactable);
}

TEST_F(UIListLevelTest, ReopeningAfterAWinRefreshesTheTwoChangedCellsAndEmptiesTheList) {
  Build(12, 0, 1);
  Open();
  list_->Hide();
  Seconds(0.5);
  // The game core's part of a win: stage 1 unlocked and made current, both cells to redraw.
  data_->StagesAsset()->list[1]->isUnlocked = true;
  data_->SetCurrentStage(data_->StagesAsset()->list[1]);
  data_->needUpdateLevel = {0, 1};
  Open();
  EXPECT_TRUE(data_->needUpdateLevel.empty());
  ASSERT_NE(Cell(1), nullptr);
  EXPECT_FALSE(Cell(1)->iconLock->activeSelf());
  EXPECT_TRUE(Cell(1)->img->gameObject()->activeSelf());
  EXPECT_TRUE(Cell(2)->iconLock->activeSelf());  // not listed, not changed
}

TEST_F(UIListLevelTest, ACellStartsItsStage) {
  Build(12, 0, 3);
  Open();
  std::vector<EventID> posted;
  for (EventID id : {EventID::HideListLevel, EventID::InitLevel})
    EventDispatcher::Instance().RegisterListener(id, EventCallback(this, "Seen", [&posted, id](const std::any&) {
      posted.push_back(id);
    }));
  Cell(2)->GoToLevel();
  EXPECT_EQ(data_->CurrentStage()->index, 2);
  EXPECT_EQ(posted, (std::vector<EventID>{EventID::HideListLevel, EventID::InitLevel}));
  for (EventID id : {EventID::HideListLevel, EventID::InitLevel})
    EventDispatcher::Instance().RemoveListener(id, EventCallback(this, "Seen", nullptr));
}

TEST_F(UIListLevelTest, OnTheLastLevelThereIsNoWayBack) {
  Build(12, 11, 12);
  Open();
  EXPECT_FALSE(list_->btnBack->gameObject()->activeSelf());
}

}  // namespace
