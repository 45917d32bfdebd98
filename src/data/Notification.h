#pragma once
// A class-wide notification (outside the event bus): handlers run in the order they were added
// each time it is raised.
//
//   static inline Notification<> OnDataLoaded{"OnDataLoaded"};
//   DataManager::OnDataLoaded.Add([this] { Begin(); }, this);   // skipped once `this` is gone
//   DataManager::OnDataLoaded.Remove(this);
//
// - A handler added with an owner component runs only while the owner lives; Remove(owner)
//   drops all of its handlers. Handlers without an owner stay until Clear.
// - Handlers added while it is being raised wait for the next raise; one removed meanwhile
//   does not run. A handler that throws is logged as one error and the others still run.
// - Every new engine starts with no handlers: what one run of the game subscribed never
//   reaches the next.
// Main thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"

namespace lumora {

template <class... Args>
class Notification {
 public:
  using Handler = std::function<void(Args...)>;

  explicit Notification(std::string name) : name_(std::move(name)) {}
  ~Notification() { self_.reset(); }  // the engine hook below then finds nothing to clear
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Add(Handler handler, engine::Component* owner = nullptr) {
    EnsureResetHook();
    if (!handler) return;
    entries_.push_back({std::move(handler), owner, owner != nullptr, false});
  }
  void Remove(const engine::Component* owner) {
    for (Entry& e : entries_)
      if (e.hasOwner && (e.owner.get() == owner || !e.owner)) e.removed = true;
    Compact();
  }
  void Raise(Args... args) {
    ++raising_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
      if (entries_[i].removed) continue;
      if (entries_[i].hasOwner && !entries_[i].owner) {
        entries_[i].removed = true;
        continue;
      }
      Handler handler = entries_[i].handler;  // the entry may move while it runs
      try {
        handler(args...);
      } catch (const std::exception& e) {
        engine::Log::Error("[" + name_ + "] a handler failed: " + e.what());
      }
    }
    --raising_;
    Compact();
  }
  // Live handlers.
  size_t count() const {
    size_t live = 0;
    for (const Entry& e : entries_) live += !e.removed && (!e.hasOwner || e.owner) ? 1 : 0;
    return live;
  }
  void Clear() {
    if (raising_) {
      for (Entry& e : entries_) e.removed = true;
    } else {
      entries_.clear();
    }
  }

 private:
  struct Entry {
    Handler handler;
    engine::Ref<engine::Component> owner;
    bool hasOwner;
    bool removed;
  };
  void Compact() {
    if (raising_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.removed || (e.hasOwner && !e.owner); });
  }
  void EnsureResetHook() {
    if (hooked_) return;
    hooked_ = true;
    engine::Engine::AddCreatedHook([self = std::weak_ptr<Notification*>(self_)](engine::Engine&) {
      if (auto alive = self.lock()) (*alive)->Clear();
    });
  }

  std::string name_;
  std::vector<Entry> entries_;
  int raising_ = 0;
  bool hooked_ = false;
  std::shared_ptr<Notification*> self_ = std::make_shared<Notification*>(this);
};

}  // namespace lumora
