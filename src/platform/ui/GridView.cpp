/*
 * Shows a long list of items as a scrolling grid while keeping cells only for the rows in view.
 * Dragging, gliding and the scroll calls change scroll_ and end in UpdateShown, which moves the
 * content rectangle, parks cells that left the view and asks the provider for the missing ones.
 * The provider can take its cells from NewCell, which reuses parked cells of a template before
 * making new ones. shown_ maps item indices to cells, and origins_ remembers which template made
 * each cell so that Park can return it to the right pool.
 */
#include "platform/ui/GridView.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"

namespace engine {

void GridView::Awake() {
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
  if (!gameObject()->GetComponent<RectMask2D>()) gameObject()->AddComponent<RectMask2D>();
  content();
}

RectTransform* GridView::content() {
  if (!content_) {
    Transform* existing = transform()->Find("Content");
    RectTransform* rt = existing ? existing->gameObject()->GetComponent<RectTransform>() : nullptr;
    if (!rt)
      rt = existing ? existing->gameObject()->AddComponent<RectTransform>()
                    : RectTransform::Create("Content", transform());
    // Stretched along the parent's top edge with the pivot at the top, the content grows downward
    // as rows are added, and a positive anchored y, the scroll position, moves it up.
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    content_ = rt;
  }
  return content_.get();
}

void GridView::InitGridView(int itemCount, CellProvider provider) {
  if (!provider) {
    Log::Error("[GridView] '" + transform()->Path() + "' was given no cell provider");
    return;
  }
  // Old cells are parked before the provider is replaced, so the new one can reuse them. A call
  // without a provider returns earlier and leaves the current list as it was.
  for (auto& [index, cell] : shown_) Park(cell.get());
  shown_.clear();
  provider_ = std::move(provider);
  itemCount_ = std::max(0, itemCount);
  scroll_ = 0;
  velocity_ = 0;
  UpdateShown();
}

// Keeps the scroll position as far as the new length allows. Items still in view keep their cells
// without a new provider call; RefreshAllShownItems rebuilds them.
void GridView::SetItemCount(int count) {
  itemCount_ = std::max(0, count);
  UpdateShown();
}

void GridView::RegisterTemplate(const std::string& name, CellFactory make) { factories_[name] = std::move(make); }

// A reused cell comes back active but with whatever its last item left in it, so the provider has
// to set everything that differs between items. Parked cells destroyed in the meantime are dropped
// on the way.
GameObject* GridView::NewCell(const std::string& templateName) {
  auto& pool = parked_[templateName];
  while (!pool.empty()) {
    GameObject* cell = pool.back().get();
    pool.pop_back();
    if (!cell || cell->isDestroying()) continue;
    cell->SetActive(true);
    return cell;
  }
  const auto factory = factories_.find(templateName);
  if (factory == factories_.end() || !factory->second) {
    Log::Error("[GridView] '" + transform()->Path() + "' has no cell template '" + templateName + "'");
    return nullptr;
  }
  GameObject* cell = factory->second(content()->transform());
  if (!cell) {
    Log::Error("[GridView] cell template '" + templateName + "' of '" + transform()->Path() + "' made no cell");
    return nullptr;
  }
  if (cell->transform().parent() != content()->transform()) cell->transform().SetParent(content()->transform(), false);
  std::erase_if(origins_, [](const Made& m) { return !m.cell; });
  origins_.push_back({cell, templateName});
  ++made_;
  return cell;
}

void GridView::Park(GameObject* cell) {
  if (!cell || cell->isDestroying()) return;
  for (const Made& m : origins_)
    if (m.cell.get() == cell) {
      cell->SetActive(false);
      auto& pool = parked_[m.templateName];
      // The check keeps a cell parked twice, for instance one returned for two items, from later
      // being handed out to both as separate cells.
      if (std::find(pool.begin(), pool.end(), Ref<GameObject>(cell)) == pool.end()) pool.emplace_back(cell);
      return;
    }
  // Not one of ours: the provider made it itself, so it cannot be handed out again.
  GameObject::Destroy(cell);
}

float GridView::viewportHeight() const {
  const RectTransform* rt = gameObject()->GetComponent<RectTransform>();
  return rt ? rt->rect().height : 0;
}

int GridView::rowCount() const {
  const int cols = std::max(1, columnCount);
  // Division rounded up: 10 items in 3 columns give (10 + 2) / 3 = 4 rows.
  return (itemCount_ + cols - 1) / cols;
}

// Spacing lies only between rows: 4 rows of 100 with spacing 10 and 40 of vertical padding give 40
// + 400 + 30 = 470. A view 300 high can then scroll by 170.
float GridView::contentHeight() const {
  const int rows = rowCount();
  return padding.vertical() + static_cast<float>(rows) * cellSize.y +
         static_cast<float>(std::max(0, rows - 1)) * spacing.y;
}

float GridView::maxScroll() const { return std::max(0.0f, contentHeight() - viewportHeight()); }

void GridView::SetScrollPosition(float position) {
  scroll_ = std::clamp(position, 0.0f, maxScroll());
  UpdateShown();
}

// A positive offsetY leaves that much room above the row, and offsetX has no effect. The index is
// clamped to the list, and near the end the position is limited by maxScroll, so the row may sit
// lower in the view.
void GridView::ScrollTo(int index, float /*offsetX*/, float offsetY) {
  if (itemCount_ <= 0) return;
  index = std::clamp(index, 0, itemCount_ - 1);
  const int row = index / std::max(1, columnCount);
  velocity_ = 0;
  SetScrollPosition(padding.top + static_cast<float>(row) * rowStride() - offsetY);
}

void GridView::Place(GameObject& cell, int index) {
  const int cols = std::max(1, columnCount);
  const int row = index / cols, column = index % cols;
  if (cell.transform().parent() != content()->transform()) cell.transform().SetParent(content()->transform(), false);
  if (!cell.activeSelf()) cell.SetActive(true);
  RectTransform* rt = cell.GetComponent<RectTransform>();
  if (!rt) rt = cell.AddComponent<RectTransform>();
  const float x = padding.left + static_cast<float>(column) * (cellSize.x + spacing.x);
  const float y = padding.top + static_cast<float>(row) * rowStride();
  rt->anchorMin = rt->anchorMax = {0, 1};
  rt->sizeDelta = cellSize;
  // The anchored position places the pivot, measured from the content's top-left corner with y up.
  // A 100 x 100 cell at x 10, y 130 with a centred pivot gets (60, -180).
  rt->anchoredPosition = {x + rt->pivot.x * cellSize.x, -(y + (1 - rt->pivot.y) * cellSize.y)};
  rt->Apply();
}

void GridView::UpdateShown() {
  RectTransform* c = content();
  scroll_ = std::clamp(scroll_, 0.0f, maxScroll());
  c->sizeDelta = {0, contentHeight()};
  c->anchoredPosition = {0, scroll_};
  c->Apply();

  // Rows touching the view [scroll, scroll + height).
  const int cols = std::max(1, columnCount);
  // These values give an empty range, so without a provider, items or a usable height every shown
  // cell is parked.
  int first = 0, last = -1;
  const float view = viewportHeight();
  if (provider_ && itemCount_ > 0 && view > 0 && rowStride() > 0) {
    // The first row is the first whose bottom edge lies below the scroll position. With top
    // padding 20, cell height 100, stride 110 and scroll 150, row 0 ends at 120 and is out, so
    // first is 1. A view 300 high ends at 450, which gives floor(430 / 110) = 3 for the last row.
    first = std::max(0, static_cast<int>(std::floor((scroll_ - padding.top - cellSize.y) / rowStride())) + 1);
    last = std::min(rowCount() - 1, static_cast<int>(std::floor((scroll_ + view - padding.top) / rowStride())));
    // A row whose top edge is exactly at the bottom of the view is not in view.
    if (last >= first && padding.top + static_cast<float>(last) * rowStride() >= scroll_ + view) --last;
  }
  const int from = first * cols, to = std::min(itemCount_, (last + 1) * cols);  // [from, to)

  // Parking comes before the provider calls, so cells that just scrolled out can serve the rows
  // scrolling in. Entries whose cell was destroyed are removed too and asked for again below.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (!it->second || it->first < from || it->first >= to) {
      Park(it->second.get());
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = from; i < to; ++i) {
    if (shown_.count(i)) continue;
    GameObject* cell = nullptr;
    try {
      cell = provider_(*this, i, i / cols, i % cols);
    } catch (const std::exception& e) {
      Log::Error("[GridView] cell provider of '" + transform()->Path() + "' failed for item " + std::to_string(i) +
                 ": " + e.what());
    }
    // An item whose provider failed or returned nothing stays out of shown_, so the next update
    // asks for it again.
    if (!cell) continue;
    shown_[i] = cell;
  }
  // Cells that stayed in view are placed again as well, which applies a changed cell size, spacing
  // or padding at the next update.
  for (auto& [index, cell] : shown_)
    if (GameObject* o = cell.get()) Place(*o, index);
}

// Removing the entry leaves a gap that UpdateShown fills through the provider. An item out of view
// needs nothing, since the provider is asked when it scrolls in.
void GridView::RefreshItem(int index) {
  auto it = shown_.find(index);
  if (it == shown_.end()) return;
  Park(it->second.get());
  shown_.erase(it);
  UpdateShown();
}

void GridView::RefreshAllShownItems() {
  for (auto& [index, cell] : shown_) Park(cell.get());
  shown_.clear();
  UpdateShown();
}

GameObject* GridView::CellAt(int index) const {
  const auto it = shown_.find(index);
  return it == shown_.end() ? nullptr : it->second.get();
}

std::vector<int> GridView::ShownItems() const {
  std::vector<int> out;
  for (const auto& [index, cell] : shown_)
    if (cell) out.push_back(index);
  return out;
}

void GridView::OnBeginDrag(const PointerEventData& /*data*/) {
  dragging_ = true;
  velocity_ = 0;
  dragThisFrame_ = 0;
}

void GridView::OnDrag(const PointerEventData& data) {
  const float scale = std::fabs(transform()->lossyScale().y);
  // Screen pixels are turned into content units: a delta of -30 at scale 1.5 scrolls by 20.
  const float move = -data.delta.y / (scale > 0 ? scale : 1.0f);  // finger up: content up
  dragThisFrame_ += move;
  SetScrollPosition(scroll_ + move);
}

void GridView::OnEndDrag(const PointerEventData& /*data*/) { dragging_ = false; }

void GridView::Update() {
  const float dt = Engine::Get().clock().unscaledDeltaTime();
  if (dt <= 0) return;
  // Each frame without movement halves the speed, so a finger held still before lifting leaves
  // little glide: 800 drops to 100 after three such frames.
  if (dragging_) {
    // Smoothed speed of the finger, handed to the glide when it lifts.
    velocity_ = velocity_ * 0.5f + (dragThisFrame_ / dt) * 0.5f;
    dragThisFrame_ = 0;
    return;
  }
  // The decay below never reaches zero by itself, so slow glides are cut off here.
  if (std::fabs(velocity_) < 1.0f) {
    velocity_ = 0;
    return;
  }
  const float before = scroll_;
  SetScrollPosition(scroll_ + velocity_ * dt);
  // The rate is the share of speed left after one second, and raising it to dt makes the slowdown
  // independent of frame rate: rate 0.25 over half a second leaves 0.5.
  velocity_ *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
  if (scroll_ == before) velocity_ = 0;  // ran into an end
}

}  // namespace engine
