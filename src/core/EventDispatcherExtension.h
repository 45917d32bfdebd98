#pragma once
// Shortcuts for components: each fetches EventDispatcher::Instance() (creating the bus if
// needed) and forwards. The component argument only reads well at the call site:
//
//   EventDispatcherExtension::PostEvent(this, EventID::WinLevel);
//
// Removal has no shortcut: call EventDispatcher::Instance().RemoveListener for each handler.

#include <any>

#include "core/EventCallback.h"
#include "core/EventID.h"
#include "core/EventType.h"

namespace engine {
class Component;
}

namespace lumora {

class EventDispatcherExtension {
 public:
  static void RegisterListener(const engine::Component* listener, EventID eventID, const EventCallback& callback,
                               EventType eventType = EventType::Normal);
  static void PostEvent(const engine::Component* listener, EventID eventID, const std::any& param);
  static void PostEvent(const engine::Component* sender, EventID eventID);
};

}  // namespace lumora
