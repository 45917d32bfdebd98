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
// change is made in place. A post's fixed cost is small: events with small numbers find the
// lists of all three tiers in one table row (no hash look-up), and nothing is allocated,
// locked or reference-counted per post.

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
  // An event's handlers in one tier, first registered first.
  using ListenerList = std::vector<EventCallback>;
  using ListenerMap = std::unordered_map<EventID, std::shared_ptr<ListenerList>>;

  // Appends the handler to the event's list in that tier (again if it is already there).
  // A tier other than Early, Normal, Late is ignored without a message.
  void RegisterListener(EventID eventID, const EventCallback& callback, EventType eventType = EventType::Normal);
  // Calls the event's handlers tier by tier with `param`.
  void PostEvent(EventID eventID, const std::any& param);
  // The same with no argument: every handler gets one shared empty value.
  void PostEvent(EventID eventID) { PostEvent(eventID, kNoArgument); }
  // Takes the last handler equal to `callback` out of the event's list in each tier.
  void RemoveListener(EventID eventID, const EventCallback& callback);
  // Empties all three tiers.
  void ClearAllListener();

  // The tier's map, for inspection (an empty map for a tier outside the three).
  const ListenerMap& Listeners(EventType eventType) const;

  ~EventDispatcher() override;

 private:
  static inline const std::any kNoArgument{};
  // Events numbered below this find their lists in `small_`; all are in the maps.
  static constexpr size_t kSlots = 256;
  // The current list of each tier (null: no entry in that tier's map).
  using Row = std::array<ListenerList*, 3>;

  ListenerMap* MapOf(EventType eventType);
  static int TierOf(EventType eventType);
  // The tier's current list of the event, or null.
  ListenerList* Current(int tier, EventID eventID);
  // Keeps the table row of a small event number in step with the map entry.
  void Track(int tier, EventID eventID, ListenerList* list);
  ListenerList& Writable(int tier, EventID eventID, std::shared_ptr<ListenerList>& list);
  void DropEmpty(int tier, EventID eventID);
  // One post under way, innermost first, on the poster's stack. `walking` is the list it is
  // calling now (a change to that list goes to a copy, see Writable). A handler that destroys
  // the bus (the whole scene at once) marks every frame, and they stop without touching it again.
  struct PostFrame {
    bool destroyed = false;
    const ListenerList* walking = nullptr;
    PostFrame* outer = nullptr;
  };
  bool Walked(const ListenerList* list) const;
  template <class Lists>
  void Post(EventID eventID, const std::any& param, Lists lists);
  void ReleaseRetired();

  ListenerMap _earlyListeners;
  ListenerMap _normalListeners;
  ListenerMap _lateListeners;
  std::array<Row, kSlots> small_{};                     // per small event number, its three lists
  std::vector<std::shared_ptr<ListenerList>> retired_;  // replaced while walked; freed after the post
  PostFrame* posts_ = nullptr;                          // the posts under way
};

}  // namespace lumora
