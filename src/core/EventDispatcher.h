#pragma once
// The game's event bus: parts register handlers for numbered events when they are enabled,
// remove them when they are disabled, and post events instead of calling each other.
//
// A post is synchronous and runs the Early, Normal and Late tiers in that order. Each tier's
// list is read when its turn comes: a handler registered or removed while a tier runs does not
// change that tier's calls in this post, but does change the later tiers of the same post.
// Every handler gets the same argument object. A handler may post again; the nested post is
// delivered completely before the outer one goes on. Nothing is caught: a handler that throws
// ends the post (later handlers and tiers are skipped) and the exception reaches the poster.
//
// Lists are shared and replaced on change (copy on write), so a post holds the list of the
// moment without copying it; registering outside a post appends in place.

#include <any>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/EventCallback.h"
#include "core/EventID.h"
#include "core/EventType.h"
#include "core/LazySingleton.h"

namespace lumora {

class EventDispatcher : public LazySingleton<EventDispatcher> {
 public:
  using ListenerList = std::vector<EventCallback>;
  using ListenerMap = std::unordered_map<EventID, std::shared_ptr<ListenerList>>;

  // Appends the handler to the event's list in that tier (again if it is already there).
  // A tier other than Early, Normal, Late is ignored without a message.
  void RegisterListener(EventID eventID, const EventCallback& callback, EventType eventType = EventType::Normal);
  // Calls the event's handlers tier by tier with `param` (empty: no argument).
  void PostEvent(EventID eventID, const std::any& param = {});
  // Takes the last handler equal to `callback` out of the event's list in each tier.
  void RemoveListener(EventID eventID, const EventCallback& callback);
  // Empties all three tiers.
  void ClearAllListener();

  // The tier's map, for inspection (an empty map for a tier outside the three).
  const ListenerMap& Listeners(EventType eventType) const;

 private:
  ListenerMap* MapOf(EventType eventType);
  static void Deliver(ListenerMap& map, EventID eventID, const std::any& param);

  ListenerMap _earlyListeners;
  ListenerMap _normalListeners;
  ListenerMap _lateListeners;
};

}  // namespace lumora
