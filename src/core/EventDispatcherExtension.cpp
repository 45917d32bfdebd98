/*
 * Passes calls on to the bus and drops the component pointer, so a null one is harmless here. The
 * bus never learns which component registered a handler, so nothing here ties that handler to the
 * component's lifetime.
 */
#include "core/EventDispatcherExtension.h"

#include "core/EventDispatcher.h"

namespace lumora {

void EventDispatcherExtension::RegisterListener(const engine::Component* /*listener*/, EventID eventID,
                                                const EventCallback& callback, EventType eventType) {
  EventDispatcher::Instance().RegisterListener(eventID, callback, eventType);
}

void EventDispatcherExtension::PostEvent(const engine::Component* /*listener*/, EventID eventID,
                                         const std::any& param) {
  EventDispatcher::Instance().PostEvent(eventID, param);
}

void EventDispatcherExtension::PostEvent(const engine::Component* /*sender*/, EventID eventID) {
  EventDispatcher::Instance().PostEvent(eventID);
}

}  // namespace lumora
