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

int EventDispatcher::TierOf(EventType eventType) { return static_cast<int>(eventType); }

const EventDispatcher::ListenerMap& EventDispatcher::Listeners(EventType eventType) const {
  static const ListenerMap none;
  const ListenerMap* map = const_cast<EventDispatcher*>(this)->MapOf(eventType);
  return map ? *map : none;
}

EventDispatcher::ListenerList* EventDispatcher::Current(int tier, EventID eventID) {
  if (const auto n = static_cast<uint32_t>(eventID); n < kSlots) return small_[n][tier];
  ListenerMap& map = *MapOf(static_cast<EventType>(tier));
  const auto found = map.find(eventID);
  return found == map.end() ? nullptr : found->second.get();
}

void EventDispatcher::Track(int tier, EventID eventID, ListenerList* list) {
  if (const auto n = static_cast<uint32_t>(eventID); n < kSlots) small_[n][tier] = list;
}

bool EventDispatcher::Walked(const ListenerList* list) const {
  for (const PostFrame* post = posts_; post; post = post->outer)
    if (post->walking == list) return true;
  return false;
}

// The list to change: the same one unless a post is going through it; then a copy takes its
// place and the old one lives on until the outermost post ends.
EventDispatcher::ListenerList& EventDispatcher::Writable(int tier, EventID eventID,
                                                         std::shared_ptr<ListenerList>& list) {
  if (Walked(list.get())) {
    auto copy = std::make_shared<ListenerList>(*list);
    retired_.push_back(std::move(list));
    list = std::move(copy);
    Track(tier, eventID, list.get());
  }
  return *list;
}

// An entry whose list was emptied goes when its event is next posted to that tier.
void EventDispatcher::DropEmpty(int tier, EventID eventID) {
  Track(tier, eventID, nullptr);
  MapOf(static_cast<EventType>(tier))->erase(eventID);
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
  const int tier = TierOf(eventType);
  std::shared_ptr<ListenerList>& list = (*map)[eventID];
  if (!list) {
    list = std::make_shared<ListenerList>();
    Track(tier, eventID, list.get());
  }
  Writable(tier, eventID, list).push_back(callback);
}

// The post's own state lives in its frame on the stack, and the bus is only read between
// handlers: nothing is counted up and down per post, so posts that follow each other do not
// wait on each other's stores. `lists(tier)` gives the tier's list at the moment it is asked.
template <class Lists>
void EventDispatcher::Post(EventID eventID, const std::any& param, Lists lists) {
  PostFrame* const outer = posts_;
  PostFrame frame{false, nullptr, outer};
#if defined(__GNUC__) && !defined(__clang__)  // gcc's (12 and later) warning; clang has none such
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
  posts_ = &frame;  // taken off again by `done` on every way out
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  struct Done {
    EventDispatcher& bus;
    const PostFrame& frame;
    PostFrame* outer;
    ~Done() {
      if (frame.destroyed) return;
      bus.posts_ = outer;
      if (!outer && !bus.retired_.empty()) bus.ReleaseRetired();
    }
  } done{*this, frame, outer};
  // Each tier's list is read when its turn comes; false: the bus is gone.
  const auto deliver = [&](int tier) {
    const ListenerList* list = lists(tier);
    if (!list) return true;
    const EventCallback* callback = list->data();
    const EventCallback* const end = callback + list->size();
    if (callback == end) {
      DropEmpty(tier, eventID);
      return true;
    }
    frame.walking = list;
    do {
      (*callback)(param);
      if (frame.destroyed) return false;
    } while (++callback != end);
    return true;
  };
  deliver(0) && deliver(1) && deliver(2);
}

void EventDispatcher::PostEvent(EventID eventID, const std::any& param) {
  const auto n = static_cast<uint32_t>(eventID);
  if (n >= kSlots) return Post(eventID, param, [this, eventID](int tier) { return Current(tier, eventID); });
  const Row& row = small_[n];
  // Nobody listens in any tier: nothing to do (only a handler could add one).
  if (!row[0] && !row[1] && !row[2]) return;
  Post(eventID, param, [&row](int tier) { return row[tier]; });
}

void EventDispatcher::ReleaseRetired() { retired_.clear(); }

void EventDispatcher::RemoveListener(EventID eventID, const EventCallback& callback) {
  for (int tier = 0; tier < 3; ++tier) {
    ListenerMap& map = *MapOf(static_cast<EventType>(tier));
    const auto found = map.find(eventID);
    if (found == map.end()) continue;
    const ListenerList& list = *found->second;
    const auto last = std::find(list.rbegin(), list.rend(), callback);
    if (last == list.rend()) continue;
    const auto index = std::distance(list.begin(), last.base()) - 1;
    ListenerList& changed = Writable(tier, eventID, found->second);
    changed.erase(changed.begin() + index);
  }
}

void EventDispatcher::ClearAllListener() {
  for (ListenerMap* map : {&_earlyListeners, &_normalListeners, &_lateListeners}) {
    // A list a post is going through stays alive until that post ends.
    if (posts_)
      for (auto& [id, list] : *map) retired_.push_back(std::move(list));
    map->clear();
  }
  small_ = {};
}

}  // namespace lumora
