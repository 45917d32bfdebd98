#pragma once
// The home screen: Play starts the current stage, the other two buttons open the level list
// and the settings. Every button only posts its event; the screen flow and the level loader
// do the rest.

#include "platform/scene/Object.h"
#include "ui/UICore.h"

namespace engine {
class Button;
}

namespace lumora {

class UIHome : public UICore {
 public:
  engine::Ref<engine::Button> btnPlay;       // posts InitLevel
  engine::Ref<engine::Button> btnListLevel;  // posts ShowListLevel
  engine::Ref<engine::Button> btnSetting;    // posts ShowSetting

  void Awake() override;  // the base lookup, then the buttons are bound
  std::string TypeName() const override { return "UIHome"; }
};

}  // namespace lumora
