/*
 * Turns clicks on the home screen's three buttons into bus events. Awake runs the base setup
 * first, then binds each button that is present; a missing one is skipped without error.
 */
#include "screens/UIHome.h"

#include "core/EventDispatcherExtension.h"
#include "platform/ui/Button.h"

namespace lumora {

namespace {

void PostOnClick(const engine::Ref<engine::Button>& button, const engine::Component* sender, EventID event) {
  if (engine::Button* b = button.get()) b->onClick.AddListener([sender, event] {
    EventDispatcherExtension::PostEvent(sender, event);
  });
}

}  // namespace

void UIHome::Awake() {
  UICore::Awake();
  PostOnClick(btnPlay, this, EventID::InitLevel);
  PostOnClick(btnListLevel, this, EventID::ShowListLevel);
  PostOnClick(btnSetting, this, EventID::ShowSetting);
}

}  // namespace lumora
