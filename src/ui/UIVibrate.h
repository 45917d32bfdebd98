#pragma once
// The settings screen's vibration switch: a persistent switch (UIToggle) that vibrates the
// device once when it is turned on, so the player feels the setting take effect.

#include "ui/UIToggle.h"

namespace lumora {

class UIVibrate : public UIToggle {
 public:
  void Start() override;  // the switch's own first run, then the vibration on "on"
  std::string TypeName() const override { return "UIVibrate"; }
};

}  // namespace lumora
