#pragma once
// A vertically scrolling grid of `itemCount` items in `columnCount` columns that keeps cells
// only for the rows in view. Cells come from the game's cell provider, called with (grid, item
// index, row, column) whenever an item comes into view; the provider usually takes a cell from
// NewCell(template name), which hands back a parked cell of that template or makes one with the
// template's factory, fills it and returns it. Cells whose items leave the view are parked
// (deactivated) for reuse. The grid clips its cells to its own rectangle (the viewport) and
// scrolls by dragging, with a little glide after the finger lifts.
//
// Layout, in canvas units: row r's top edge lies padding.top + r * (cellSize.y + spacing.y)
// below the top of the content; column c's left edge padding.left + c * (cellSize.x +
// spacing.x) from the left. The scroll position is how far the content is moved up (0 = top).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/EventInterfaces.h"
#include "platform/ui/RectOffset.h"

namespace engine {

class GameObject;
class RectTransform;
class Transform;

class GridView : public Component, public DragHandler {
 public:
  using CellProvider = std::function<GameObject*(GridView& grid, int itemIndex, int row, int column)>;
  using CellFactory = std::function<GameObject*(Transform* parent)>;

  // --- Settings ---
  int columnCount = 1;
  Vector2 cellSize{200, 200};
  Vector2 spacing{};
  RectOffset padding;
  float decelerationRate = 0.135f;  // share of the glide speed left after one second; 0: no glide

  // --- Items ---
  void InitGridView(int itemCount, CellProvider provider);
  bool isInitialized() const { return static_cast<bool>(provider_); }
  int itemCount() const { return itemCount_; }
  void SetItemCount(int count);  // keeps the scroll position where it can

  // --- Cells ---
  void RegisterTemplate(const std::string& name, CellFactory make);
  // A parked cell of that template, reactivated, or a new one; nullptr (with an error) for a
  // template nobody registered or a factory that made nothing.
  GameObject* NewCell(const std::string& templateName);
  // Parks the item's cell and asks the provider again (nothing when the item is not in view).
  void RefreshItem(int index);
  void RefreshAllShownItems();
  GameObject* CellAt(int index) const;  // the item's cell while in view, else nullptr
  std::vector<int> ShownItems() const;  // in view, ascending
  int cellsMade() const { return made_; }

  // --- Scrolling ---
  // Scrolls so that the item's row starts at the top of the view, `offsetY` lower; clamped to
  // the content. `offsetX` is accepted for the provider's callers and unused (one axis).
  void ScrollTo(int index, float offsetX = 0, float offsetY = 0);
  float scrollPosition() const { return scroll_; }
  void SetScrollPosition(float position);
  float maxScroll() const;
  float contentHeight() const;
  RectTransform* content();
  float velocity() const { return velocity_; }

  void OnBeginDrag(const PointerEventData& data) override;
  void OnDrag(const PointerEventData& data) override;
  void OnEndDrag(const PointerEventData& data) override;

  void Awake() override;
  void Update() override;
  void LateUpdate() override { UpdateShown(); }
  std::string TypeName() const override { return "GridView"; }

  // Brings the shown cells in line with the scroll position and the item count.
  void UpdateShown();

 private:
  struct Made {
    Ref<GameObject> cell;
    std::string templateName;
  };
  void Park(GameObject* cell);
  void Place(GameObject& cell, int index);
  float viewportHeight() const;
  float rowStride() const { return cellSize.y + spacing.y; }
  int rowCount() const;

  CellProvider provider_;
  int itemCount_ = 0;
  float scroll_ = 0;
  float velocity_ = 0;       // canvas units per second, while gliding
  float dragThisFrame_ = 0;  // canvas units the finger moved the content this frame
  bool dragging_ = false;
  Ref<RectTransform> content_;
  std::map<int, Ref<GameObject>> shown_;
  std::map<std::string, CellFactory> factories_;
  std::map<std::string, std::vector<Ref<GameObject>>> parked_;
  std::vector<Made> origins_;
  int made_ = 0;
};

}  // namespace engine
