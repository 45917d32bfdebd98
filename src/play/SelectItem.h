#pragma once
// The parts of one item button of the HUD's item-choice panel. No behaviour of its own: the
// HUD reads and sets these parts.

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIImage.h"

namespace lumora {

class SelectItem : public engine::Component {
 public:
  engine::Ref<engine::Button> button;           // the button the player presses
  engine::Ref<engine::GameObject> rewardVideo;  // badge on an item that costs a rewarded advert
  engine::Ref<engine::UIImage> thumbnail;       // the item's picture

  std::string TypeName() const override { return "SelectItem"; }
};

}  // namespace lumora
