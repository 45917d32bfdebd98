#include "core/EventDispatcher.h"

#include <algorithm>
#include <string>

#include "platform/log/Log.h"

namespace lumora {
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

EventDispatcher::Slots& EventDispatcher::SlotsOf(const ListenerMap& map) {
  return slots_[&map == &_earlyListeners ? 0 : &map == &_normalListeners ? 1 : 2];
}

// The map entry of the event (stable while the entry lives: the map's nodes do not move).
std::shared_ptr<EventDispatcher::ListenerList>* EventDispatcher::Find(ListenerMap& map, EventID eventID) {
  const auto n = static_cast<uint32_t>(eventID);
  if (n < kSlots) return SlotsOf(map)[n];
  const auto found = map.find(eventID);
  return found == map.end() ? nullptr : &found->second;
}

// The list to change: the same one unless a post is going through it; then a copy takes its
// place and the old one lives on until the outermost post ends.
EventDispatcher::ListenerList& EventDispatcher::Writable(std::shared_ptr<ListenerList>& list) {
  if (list->walkers > 0) {
    auto copy = std::make_shared<ListenerList>();
    copy->assign(list->begin(), list->end());
    retired_.push_back(std::move(list));
    list = std::move(copy);
  }
  return *list;
}

EventDispatcher::~EventDispatcher() {
  for (PostFrame* post = posts_; post; post = post->outer) post->destroyed = true;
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
  if (!list) {
    list = std::make_shared<ListenerList>();
    if (const auto n = static_cast<uint32_t>(eventID); n < kSlots) SlotsOf(*map)[n] = &list;
  }
  Writable(list).push_back(callback);
}

bool EventDispatcher::Deliver(ListenerMap& map, EventID eventID, const std::any& param, const PostFrame& frame) {
  std::shared_ptr<ListenerList>* entry = Find(map, eventID);
  if (!entry) return true;
  ListenerList* held = entry->get();
  if (held->empty()) {
    if (const auto n = static_cast<uint32_t>(eventID); n < kSlots) SlotsOf(map)[n] = nullptr;
    map.erase(eventID);
    return true;
  }
  // Walked as it is now: changes made by the handlers go to a copy (see Writable).
  ++held->walkers;
  struct Done {
    ListenerList* list;
    const PostFrame& frame;
    ~Done() {
      if (!frame.destroyed) --list->walkers;
    }
  } done{held, frame};
  const EventCallback* end = held->data() + held->size();
  for (const EventCallback* callback = held->data(); callback != end; ++callback) {
    (*callback)(param);
    if (frame.destroyed) return false;
  }
  return true;
}

void EventDispatcher::PostEvent(EventID eventID, const std::any& param) {
  PostFrame frame{false, posts_};
  posts_ = &frame;
  ++posting_;
  struct Done {
    EventDispatcher& bus;
    PostFrame& frame;
    ~Done() {
      if (frame.destroyed) return;
      bus.posts_ = frame.outer;
      if (--bus.posting_ == 0) bus.retired_.clear();
    }
  } done{*this, frame};
  Deliver(_earlyListeners, eventID, param, frame) && Deliver(_normalListeners, eventID, param, frame) &&
      Deliver(_lateListeners, eventID, param, frame);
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
  for (ListenerMap* map : {&_earlyListeners, &_normalListeners, &_lateListeners}) {
    // A list a post is going through stays alive until that post ends.
    if (posting_ > 0)
      for (auto& [id, list] : *map) retired_.push_back(std::move(list));
    map->clear();
  }
  slots_ = {};
}

}  // namespace lumora
