#pragma once
// A list of callbacks a control invokes (a button's onClick, a slider's onValueChanged).
// Listeners run in the order they were added; one may add or remove listeners, itself
// included, while the event runs: removals take effect at once, additions from the next
// Invoke. A listener that throws is logged and the others still run.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/log/Log.h"

namespace engine {

template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;
  using Id = uint64_t;

  Id AddListener(Listener listener) {
    if (!listener) return 0;
    listeners_.push_back({++lastId_, std::move(listener)});
    return lastId_;
  }
  void RemoveListener(Id id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  void Invoke(Args... args) {
    const std::vector<Entry> snapshot = listeners_;
    for (const Entry& e : snapshot) {
      if (!Contains(e.id)) continue;
      try {
        e.fn(args...);
      } catch (const std::exception& ex) {
        Log::Error(std::string("[UIEvent] a listener failed: ") + ex.what());
      } catch (...) {
        Log::Error("[UIEvent] a listener failed");
      }
    }
  }

 private:
  struct Entry {
    Id id;
    Listener fn;
  };
  bool Contains(Id id) const {
    for (const Entry& e : listeners_)
      if (e.id == id) return true;
    return false;
  }
  std::vector<Entry> listeners_;
  Id lastId_ = 0;
};

}  // namespace engine
