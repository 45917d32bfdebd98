#pragma once
// The level list: one cell (UILevel) per stage in a recycled grid view that makes only the cells
// in view. Each opening refreshes the cells whose stage changed since the last one (the game
// core lists them in DataManager::needUpdateLevel after a win) and scrolls to the current stage.
// The back button is hidden while the current stage is the last one: there the list is the way on.

#include <string>

#include "platform/scene/Object.h"
#include "ui/UICore.h"

namespace engine {
class Button;
class GameObject;
class GridView;
class Prefab;
}  // namespace engine

namespace lumora {

class UIListLevel : public UICore {
 public:
  static constexpr const char* kCellTemplate = "UILevel";

  engine::Ref<engine::Button> btnBack;
  engine::Ref<engine::Button> btnSetting;
  engine::Ref<engine::GridView> gridView;
  std::string cellPrefab = "prefabs/UILevel";  // the cell template under the assets folder
  bool isInitGrid = false;                      // run time: the grid knows its item count

  void Show(std::function<void()> onDone) override;
  // Fills the grid the first time, redraws the changed cells, scrolls to the current stage.
  void createButton();

  void Awake() override;
  void Start() override;
  std::string TypeName() const override { return "UIListLevel"; }

 private:
  engine::GameObject* MakeCell(int itemIndex);
  std::shared_ptr<engine::Prefab> template_;
};

}  // namespace lumora
