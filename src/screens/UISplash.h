#pragma once
// The splash: the picture over everything at launch and while a level loads, with its loading
// bar. The screen flow (GameUIManager) fills the bar and hides the splash.

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace engine {
class Slider;
}

namespace lumora {

class UISplash : public engine::Component {
 public:
  engine::Ref<engine::Slider> sld;  // the loading bar, 0 to 1

  void Setpercent(float percent);
  bool IsVisible() const;  // the splash object is shown

  std::string TypeName() const override { return "UISplash"; }
};

}  // namespace lumora
