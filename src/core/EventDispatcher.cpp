#include "core/EventDispatcher.h"

#include <algorithm>
#include <string>

#include "platform/log/Log.h"

namespace lumora {
namespace {

// The list to change: the same one when nobody else holds it, otherwise a copy, so a post that
// is walking the old list keeps seeing it unchanged.
EventDispatcher::ListenerList& Writable(std::shared_ptr<EventDispatcher::ListenerList>& list) {
  if (list.use_count() > 1) list = std::make_shared<EventDispatcher::ListenerList>(*list);
  return *list;
}

}  // namespace

EventDispatcher::ListenerMap* EventDispatcher::MapOf(EventType eventType) {
  switch (eventType) {
    case EventType::Early:
      return &_earlyListeners;
    case EventType::Normal:
      return &_normalListeners;
    case EventType::Late:
      return &_lateListeners;
  }
  return nullptr;
}

const EventDispatcher::ListenerMap& EventDispatcher::Listeners(EventType eventType) const {
  static const ListenerMap none;
  switch (eventType) {
    case EventType::Early: return _earlyListeners;
    case EventType::Normal: return _normalListeners;
    case EventType::Late: return _lateListeners;
  }
  return none;
}

void EventDispatcher::RegisterListener(EventID eventID, const EventCallback& callback, EventType eventType) {
  ListenerMap* map = MapOf(eventType);
  if (!map) return;
  if (!callback) {
    engine::Log::Error("[EventDispatcher] RegisterListener: empty handler for event " +
                       std::to_string(static_cast<int32_t>(eventID)) + " ignored");
    return;
  }
  std::shared_ptr<ListenerList>& list = (*map)[eventID];
  if (!list) list = std::make_shared<ListenerList>();
  Writable(list).push_back(callback);
}

void EventDispatcher::Deliver(ListenerMap& map, EventID eventID, const std::any& param) {
  const auto found = map.find(eventID);
  if (found == map.end()) return;
  if (found->second->empty()) {
    map.erase(found);
    return;
  }
  // Held for the whole tier: changes made by the handlers go to a new list.
  const std::shared_ptr<const ListenerList> held = found->second;
  for (const EventCallback& callback : *held) callback(param);
}

void EventDispatcher::PostEvent(EventID eventID, const std::any& param) {
  // A handler may destroy the whole scene (and this component with it) at once.
  const std::shared_ptr<engine::Object> keepAlive = weak_from_this().lock();
  Deliver(_earlyListeners, eventID, param);
  Deliver(_normalListeners, eventID, param);
  Deliver(_lateListeners, eventID, param);
}

void EventDispatcher::RemoveListener(EventID eventID, const EventCallback& callback) {
  for (ListenerMap* map : {&_earlyListeners, &_normalListeners, &_lateListeners}) {
    const auto found = map->find(eventID);
    if (found == map->end()) continue;
    const ListenerList& list = *found->second;
    const auto last = std::find(list.rbegin(), list.rend(), callback);
    if (last == list.rend()) continue;
    const auto index = std::distance(list.begin(), last.base()) - 1;
    ListenerList& changed = Writable(found->second);
    changed.erase(changed.begin() + index);
  }
}

void EventDispatcher::ClearAllListener() {
  _earlyListeners.clear();
  _normalListeners.clear();
  _lateListeners.clear();
}

}  // namespace lumora
