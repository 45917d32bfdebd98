#pragma once
// A class-wide notification (outside the event bus): handlers run in the order they were added
// each time it is raised.
//
//   static inline Notification<> OnDataLoaded{"OnDataLoaded"};   // the name only; no handlers here
//   DataManager::OnDataLoaded.Add([this] { Begin(); }, this);   // skipped once `this` is gone
//   DataManager::OnDataLoaded.Remove(this);
//
// - A handler added with an owner component runs only while the owner lives; Remove(owner)
//   drops all of its handlers. Handlers without an owner stay until Clear.
// - Handlers added while it is being raised wait for the next raise; one removed meanwhile
//   does not run. A handler that throws is logged as one error and the others still run.
// - The handler lists belong to the running engine (its class-wide state, ClassState.h): every
//   new engine starts with no handlers, so what one run of the game subscribed never reaches
//   the next, and a part removing its handlers at shutdown still finds them.
// Main thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"

namespace lumora {

template <class... Args>
class Notification;

namespace detail {
// The handler lists of every notification of one signature, by notification.
template <class... Args>
struct NotificationState {
  struct Entry {
    std::function<void(Args...)> handler;
    engine::Ref<engine::Component> owner;
    bool hasOwner = false;
    bool removed = false;
  };
  struct List {
    std::vector<Entry> entries;
    int raising = 0;
  };
  std::unordered_map<const Notification<Args...>*, List> lists;
};
}  // namespace detail

template <class... Args>
class Notification {
 public:
  using Handler = std::function<void(Args...)>;

  explicit Notification(std::string name) : name_(std::move(name)) {}
  ~Notification() {
    if (auto* state = FindState()) state->lists.erase(this);
  }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Add(Handler handler, engine::Component* owner = nullptr) {
    if (!handler) return;
    Entries().push_back({std::move(handler), owner, owner != nullptr, false});
  }
  void Remove(const engine::Component* owner) {
    List* list = Find();
    if (!list) return;
    for (Entry& e : list->entries)
      if (e.hasOwner && (e.owner.get() == owner || !e.owner)) e.removed = true;
    Compact(*list);
  }
  void Raise(Args... args) {
    List* list = Find();
    if (!list) return;
    ++list->raising;
    const size_t n = list->entries.size();
    // The list stays where it is while handlers run (only this notification's entry is
    // touched by Add, and the map never erases an entry that is raising).
    for (size_t i = 0; i < n && i < list->entries.size(); ++i) {
      Entry& entry = list->entries[i];
      if (entry.removed) continue;
      if (entry.hasOwner && !entry.owner) {
        entry.removed = true;
        continue;
      }
      Handler handler = entry.handler;  // the entry may move while it runs
      try {
        handler(args...);
      } catch (const std::exception& e) {
        engine::Log::Error("[" + name_ + "] a handler failed: " + e.what());
      }
    }
    --list->raising;
    Compact(*list);
  }
  // Live handlers.
  size_t count() const {
    const List* list = Find();
    size_t live = 0;
    if (list)
      for (const Entry& e : list->entries) live += !e.removed && (!e.hasOwner || e.owner) ? 1 : 0;
    return live;
  }
  void Clear() {
    List* list = Find();
    if (!list) return;
    if (list->raising) {
      for (Entry& e : list->entries) e.removed = true;
    } else {
      list->entries.clear();
    }
  }

 private:
  using State = detail::NotificationState<Args...>;
  using Entry = typename State::Entry;
  using List = typename State::List;

  static State* FindState() { return engine::FindClassState<State>(); }
  List* Find() const {
    State* state = FindState();
    if (!state) return nullptr;
    auto it = state->lists.find(this);
    return it == state->lists.end() ? nullptr : &it->second;
  }
  std::vector<Entry>& Entries() { return engine::ClassState<State>().lists[this].entries; }
  static void Compact(List& list) {
    if (list.raising) return;
    std::erase_if(list.entries, [](const Entry& e) { return e.removed || (e.hasOwner && !e.owner); });
  }

  std::string name_;
};

}  // namespace lumora
