#pragma once
// One cell of the level list: the stage's thumbnail, "Level N", and the lock decorations of a
// stage not yet unlocked. Its button (wired in the cell template to GoToLevel) starts the
// stage; a locked cell cannot be pressed.

#include <cstdint>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace engine {
class Button;
class GameObject;
class Text;
class UIImage;
}  // namespace engine

namespace lumora {

class UILevel : public engine::Component {
 public:
  engine::Ref<engine::UIImage> img;  // thumbnail
  engine::Ref<engine::Text> text;
  engine::Ref<engine::GameObject> iconLock;
  engine::Ref<engine::GameObject> imgLock;
  engine::Ref<engine::Button> btn;
  int32_t index = -1;  // run time: the stage shown

  // Fills the cell for stage `index` (the first stage when there is none of that index).
  void FillData(int32_t index);
  // Makes the cell's stage current and starts it.
  void GoToLevel();

  void Awake() override;  // btn -> GoToLevel
  std::string TypeName() const override { return "UILevel"; }
};

}  // namespace lumora
