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
// Lists are replaced on change only while a post walks them (copy on write): the post goes on
// over the list of the moment, which is kept until the outermost post ends. Outside a post a
// change is made in place. A post's fixed cost is small: events with small numbers find their
// lists through a table instead of a hash look-up, and nothing is allocated or counted per post.

#include <any>
#include <array>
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
  // An event's handlers in one tier, and how many posts are going through them right now.
  struct ListenerList : std::vector<EventCallback> {
    int walkers = 0;
  };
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

  ~EventDispatcher() override;

 private:
  // Events numbered below this find their lists in `slots_`; all are in the maps.
  static constexpr size_t kSlots = 256;
  using Slots = std::array<std::shared_ptr<ListenerList>*, kSlots>;

  ListenerMap* MapOf(EventType eventType);
  Slots& SlotsOf(const ListenerMap& map);
  std::shared_ptr<ListenerList>* Find(ListenerMap& map, EventID eventID);
  ListenerList& Writable(std::shared_ptr<ListenerList>& list);
  // One post under way, innermost first: a handler that destroys the bus (the whole scene at
  // once) marks every one, and they stop without touching it again.
  struct PostFrame {
    bool destroyed = false;
    PostFrame* outer = nullptr;
  };
  // False when the bus was destroyed by a handler.
  bool Deliver(ListenerMap& map, EventID eventID, const std::any& param, const PostFrame& frame);

  ListenerMap _earlyListeners;
  ListenerMap _normalListeners;
  ListenerMap _lateListeners;
  std::array<Slots, 3> slots_{};  // per tier: the map entry of each small event number
  std::vector<std::shared_ptr<ListenerList>> retired_;  // replaced while walked; freed after the post
  PostFrame* posts_ = nullptr;                          // the posts under way
  int posting_ = 0;                                     // their number
};

}  // namespace lumora
