/*
 * Builds the level list on top of a recycling grid. Awake registers the cell factory, Show hands
 * createButton to the opening animation, and createButton gives the grid its item count and a
 * callback that ends in MakeCell. The stages, the current stage and the list of changed cells all
 * come from DataManager, so its presence is checked before use.
 */
#include "screens/UIListLevel.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "data/StagesAsset.h"
#include "platform/log/Log.h"
#include "platform/prefab/Prefab.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RectTransform.h"
#include "screens/UILevel.h"
#include "ui/UIAnimation.h"

namespace lumora {

namespace {
// Null without a DataManager; callers check the result before reading the list.
StagesAsset* Stages() {
  DataManager* data = DataManager::TryGetInstance();
  return data ? data->StagesAsset() : nullptr;
}
}  // namespace

void UIListLevel::Awake() {
  UICore::Awake();
  engine::GridView* grid = gridView.get();
  if (!grid) {
    engine::Log::Warning("[UIListLevel] " + name() + " has no gridView: the list stays empty");
    return;
  }
  template_ = engine::Prefab::Load(cellPrefab);
  if (!template_) engine::Log::Error("[UIListLevel] the level cell template '" + cellPrefab + "' cannot be loaded");
  const engine::Ref<UIListLevel> self(this);
  // The grid keeps this factory beyond Awake, so it holds a Ref instead of a bare this and yields
  // null once the screen is gone or when the template failed to load.
  grid->RegisterTemplate(kCellTemplate, [self](engine::Transform* parent) -> engine::GameObject* {
    UIListLevel* live = self.get();
    return live && live->template_ ? live->template_->Instantiate(parent) : nullptr;
  });
}

void UIListLevel::Start() {
  if (engine::Button* back = btnBack.get())
    back->onClick.AddListener([] {
      EventDispatcher::Instance().PostEvent(EventID::HideListLevel);
      SoundManager::Play("Button");
    });
  if (engine::Button* setting = btnSetting.get())
    setting->onClick.AddListener([] { EventDispatcher::Instance().PostEvent(EventID::ShowSetting); });
  // The columns stand in the middle of the list's width (with one column: half of what the
  // cell leaves free; the rows of a wider grid are centred the same way as a whole).
  if (engine::GridView* grid = gridView.get())
    if (const auto* rect = grid->gameObject()->GetComponent<engine::RectTransform>()) {
      const int columns = std::max(1, grid->columnCount);
      const float rowWidth = static_cast<float>(columns) * grid->cellSize.x + static_cast<float>(columns - 1) * grid->spacing.x;
      // With 3 columns of 200, a spacing of 10 and a list 1000 wide, the row takes 620 and the
      // left padding is 190. A row wider than the list gives a negative padding.
      grid->padding.left = static_cast<int>(std::trunc((rect->rect().width - rowWidth) * 0.5f));
    }
}

void UIListLevel::Show(std::function<void()> onDone) {
  const engine::Ref<UIListLevel> self(this);
  if (UIAnimation* a = Anim())
    a->Show(
        [self] {
          if (UIListLevel* live = self.get()) live->createButton();
        },
        std::move(onDone), true);
  // On the last level the list is the only way on: no way back from it.
  DataManager* data = DataManager::TryGetInstance();
  const StagesAsset* stages = Stages();
  const StagesAsset::Item current = data ? data->CurrentStage() : nullptr;
  // Levels are compared with the count, not with an index: with 10 stages the button goes away at
  // level 10. Without data or a current stage it stays shown.
  if (engine::Button* back = btnBack.get())
    back->gameObject()->SetActive(!(current && stages && current->level == static_cast<int32_t>(stages->list.size())));
}

engine::GameObject* UIListLevel::MakeCell(int itemIndex) {
  engine::GridView* grid = gridView.get();
  engine::GameObject* cell = grid ? grid->NewCell(kCellTemplate) : nullptr;
  if (!cell) return nullptr;
  // A recycled cell may still hold another stage, so it is filled each time it is handed out.
  if (UILevel* level = cell->GetComponent<UILevel>()) level->FillData(itemIndex);
  return cell;
}

void UIListLevel::createButton() {
  engine::GridView* grid = gridView.get();
  StagesAsset* stages = Stages();
  DataManager* data = DataManager::TryGetInstance();
  if (!grid || !stages || !data) return;
  // The grid is set up once; later openings only correct its item count.
  if (!isInitGrid) {
    const engine::Ref<UIListLevel> self(this);
    grid->InitGridView(static_cast<int>(stages->list.size()),
                       [self](engine::GridView&, int itemIndex, int, int) -> engine::GameObject* {
                         UIListLevel* live = self.get();
                         return live ? live->MakeCell(itemIndex) : nullptr;
                       });
    isInitGrid = true;
  } else if (grid->itemCount() != static_cast<int>(stages->list.size())) {
    grid->SetItemCount(static_cast<int>(stages->list.size()));  // stages made past the end since
  }
  // Runs after the count is settled, so a changed index is looked up in the current list. The
  // early return above leaves the changes queued for a later opening.
  for (const int32_t changed : data->needUpdateLevel) grid->RefreshItem(changed);
  data->needUpdateLevel.clear();
  if (const StagesAsset::Item current = data->CurrentStage()) grid->ScrollTo(current->index, 0, 0);
}

}  // namespace lumora
