/*
 * Wires the retry button to a connection check that posts an event only on success, so a failed
 * retry leaves the popup as it is.
 */
#include "screens/UIPopupInternet.h"

#include "core/EventDispatcherExtension.h"
#include "model/Util.h"
#include "platform/ui/Button.h"

namespace lumora {

void UIPopupInternet::Awake() {
  UICore::Awake();
  if (engine::Button* b = btnRetry.get()) {
    const engine::Ref<UIPopupInternet> self(this);
    b->onClick.AddListener([self] {
      if (UIPopupInternet* live = self.get()) live->CheckInternet();
    });
  }
}

void UIPopupInternet::CheckInternet() {
  if (Util::InternetConnection()) EventDispatcherExtension::PostEvent(this, EventID::InternetConnection, true);
}

}  // namespace lumora
