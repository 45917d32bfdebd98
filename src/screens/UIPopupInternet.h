#pragma once
// The no-internet popup. Its retry button checks the connection again and, when there is one,
// tells the game (InternetConnection with true), which closes the popup.

#include "platform/scene/Object.h"
#include "ui/UICore.h"

namespace engine {
class Button;
}

namespace lumora {

class UIPopupInternet : public UICore {
 public:
  engine::Ref<engine::Button> btnRetry;  // runs CheckInternet

  // Posts InternetConnection with true when the device is connected; nothing otherwise.
  void CheckInternet();

  void Awake() override;
  std::string TypeName() const override { return "UIPopupInternet"; }
};

}  // namespace lumora
