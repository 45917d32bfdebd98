#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "UIFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridView.h"

namespace {

using namespace engine;

// What a level cell keeps: the item it shows.
class CellIndex : public Component {
 public:
  int index = -1;
};

// 50 items in 3 columns of 300 x 300 cells, 20 apart, padding 10, in a 1000 x 1000 view centred
// on the screen: rows start every 320 units, four rows touch the view at the top.
class GridViewTest : public ui_test::UITest {
 protected:
  GridViewTest() {
    UIImage* viewport = AddImage("grid", {0, 0}, {1000, 1000});  // takes drags between cells
    grid_ = viewport->gameObject()->AddComponent<GridView>();
    grid_->columnCount = 3;
    grid_->cellSize = {300, 300};
    grid_->spacing = {20, 20};
    grid_->padding = {10, 10, 10, 10};
    grid_->RegisterTemplate("UILevel", [this](Transform* parent) {
      RectTransform* rt = RectTransform::Create("UILevel", parent);
      rt->gameObject()->AddComponent<UIImage>();
      auto* index = rt->gameObject()->AddComponent<CellIndex>();
      rt->gameObject()->AddComponent<Button>()->onClick.AddListener(
          [this, index] { clicked_.push_back(index->index); });
      return rt->gameObject();
    });
    Frames(1);
  }
  void Init(int count = 50) {
    grid_->InitGridView(count, [this](GridView& grid, int item, int row, int column) {
      EXPECT_EQ(row, item / 3);
      EXPECT_EQ(column, item % 3);
      ++provided_[item];
      GameObject* cell = grid.NewCell("UILevel");
      if (cell) cell->GetComponent<CellIndex>()->index = item;
      return cell;
    });
  }
  // Screen centre of an item's cell for the current scroll position.
  Vector2 CellCentre(int item) const {
    return {200.0f + static_cast<float>(item % 3) * 320,
            620.0f + static_cast<float>(item / 3) * 320 - grid_->scrollPosition()};
  }
  void ExpectCellsShowTheirItems() {
    for (int item : grid_->ShownItems()) {
      GameObject* cell = grid_->CellAt(item);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->GetComponent<CellIndex>()->index, item);
      EXPECT_TRUE(cell->activeInHierarchy());
      const Vector2 c = Centre(cell->GetComponent<RectTransform>());
      EXPECT_NEAR(c.x, CellCentre(item).x, 1e-2f) << item;
      EXPECT_NEAR(c.y, CellCentre(item).y, 1e-2f) << item;
    }
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
  }
  GridView* grid_ = nullptr;
  std::map<int, int> provided_;
  std::vector<int> clicked_;
};

TEST_F(GridViewTest, OnlyRowsInViewGetCellsAndScrollingReusesThem) {
  Init();
  EXPECT_EQ(grid_->ShownItems(), Range(0, 12));
  EXPECT_EQ(grid_->cellsMade(), 12);
  EXPECT_FLOAT_EQ(grid_->contentHeight(), 20 + 17 * 300 + 16 * 20);
  ExpectCellsShowTheirItems();

  // Down the whole list and back, 100 units a step: never more cells than five rows need.
  for (float s = 0; s <= grid_->maxScroll() + 100; s += 100) {
    grid_->SetScrollPosition(s);
    ExpectCellsShowTheirItems();
  }
  EXPECT_FLOAT_EQ(grid_->scrollPosition(), grid_->maxScroll());
  EXPECT_EQ(grid_->ShownItems().back(), 49);
  for (float s = grid_->maxScroll(); s >= 0; s -= 100) grid_->SetScrollPosition(s);
  EXPECT_LE(grid_->cellsMade(), 15);
  EXPECT_GT(provided_[20], 1);  // refilled each time it came back into view
}

TEST_F(GridViewTest, ScrollToPutsTheItemsRowAtTheTopClampedToTheEnd) {
  Init();
  grid_->ScrollTo(7, 0, 0);
  EXPECT_FLOAT_EQ(grid_->scrollPosition(), 10 + 2 * 320);
  EXPECT_EQ(grid_->ShownItems(), Range(6, 18));
  EXPECT_EQ(grid_->cellsMade(), 12);  // the rows that left handed their cells over
  ExpectCellsShowTheirItems();
  grid_->ScrollTo(49);
  EXPECT_FLOAT_EQ(grid_->scrollPosition(), grid_->maxScroll());
  grid_->ScrollTo(-3);  // item 0: its row at the top, the padding above it just out of view
  EXPECT_FLOAT_EQ(grid_->scrollPosition(), 10);
}

TEST_F(GridViewTest, RefreshItemRefillsOnlyThatCellAndOnlyWhileInView) {
  Init();
  provided_.clear();
  grid_->RefreshItem(4);
  grid_->RefreshItem(40);  // not in view: refilled when it comes into view anyway
  EXPECT_EQ(provided_, (std::map<int, int>{{4, 1}}));
  EXPECT_EQ(grid_->cellsMade(), 12);
  ExpectCellsShowTheirItems();
  grid_->RefreshAllShownItems();
  EXPECT_EQ(provided_[0], 1);
  EXPECT_EQ(provided_[4], 2);
  EXPECT_EQ(grid_->cellsMade(), 12);
}

TEST_F(GridViewTest, DraggingACellScrollsWithoutClickingItAndGlidesAfterwards) {
  Init();
  Drag(CellCentre(7), CellCentre(7) - Vector2{0, 400});
  EXPECT_TRUE(clicked_.empty());
  const float afterDrag = grid_->scrollPosition();
  EXPECT_GE(afterDrag, 400);
  Frames(30);
  EXPECT_GT(grid_->scrollPosition(), afterDrag);  // still gliding after the finger lifted
  Frames(600);
  EXPECT_FLOAT_EQ(grid_->velocity(), 0);
  const float settled = grid_->scrollPosition();
  Frames(5);
  EXPECT_FLOAT_EQ(grid_->scrollPosition(), settled);
  ExpectCellsShowTheirItems();
  // A tap is a click on the cell under the finger.
  const int item = grid_->ShownItems()[4];
  Tap(CellCentre(item));
  EXPECT_EQ(clicked_, (std::vector<int>{item}));
  // Dragging down past the top stops at the top.
  Drag({540, 700}, {540, 1900}, 6);
  Frames(600);
  EXPECT_FLOAT_EQ(grid_->scrollPosition(), 0);
}

TEST_F(GridViewTest, CellsAreClippedToTheViewForTheFinger) {
  Init();
  // Row 3 starts 970 units down a 1000 tall view: 30 units of it show.
  EXPECT_NE(grid_->CellAt(9), nullptr);
  const float viewBottom = 1460;
  EXPECT_EQ(EventSystem::Get().Raycast({200, viewBottom + 100}), nullptr);
  Tap({200, viewBottom + 100});
  Tap({200, viewBottom - 10});
  EXPECT_EQ(clicked_, (std::vector<int>{9}));
}

TEST_F(GridViewTest, FewerItemsParkSurplusCellsAndBadTemplatesAreReported) {
  Init();
  grid_->ScrollTo(30);
  grid_->SetItemCount(5);
  EXPECT_FLOAT_EQ(grid_->scrollPosition(), 0);
  EXPECT_EQ(grid_->ShownItems(), Range(0, 5));
  int parked = 0;
  for (Transform* t : grid_->content()->transform()->children())
    if (!t->gameObject()->activeSelf()) ++parked;
  EXPECT_EQ(parked, 7);
  ExpectCellsShowTheirItems();

  EXPECT_EQ(grid_->NewCell("Missing"), nullptr);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "no cell template 'Missing'"));
  // A provider that gives nothing leaves the slot empty and the grid working.
  grid_->InitGridView(4, [](GridView&, int, int, int) -> GameObject* { return nullptr; });
  EXPECT_TRUE(grid_->ShownItems().empty());
  grid_->InitGridView(4, nullptr);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "no cell provider"));
}

}  // namespace
