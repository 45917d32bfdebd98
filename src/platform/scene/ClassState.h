#pragma once
// Class-wide state that belongs to one run of the game. A game class whose design gives it
// static state (a registered `instance`, tables, flags) keeps that state in one plain struct
// whose member initialisers are the defaults:
//
//   struct SoundManagerState {
//     engine::Ref<SoundManager> instance;
//     std::map<std::string, std::shared_ptr<engine::AudioClip>> allSounds;
//   };
//   SoundManagerState& S() { return engine::ClassState<SoundManagerState>(); }
//
// The running Engine owns one of each such struct, made on first use and destroyed with the
// engine after every scene object (newest first), so a new engine always starts from the
// initialisers and nothing resets state by hand. With no engine running, a detached store
// serves instead; it is emptied when the next engine starts. Main thread only.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {

struct StateHolderBase {
  virtual ~StateHolderBase() = default;
};
template <class T>
struct StateHolder final : StateHolderBase {
  T value{};
};

// A small dense number per state type, handed out on first use (thread-safe), so a lookup is
// one vector index rather than a search.
size_t NextStateSlot();
template <class T>
size_t StateSlot() {
  static const size_t slot = NextStateSlot();
  return slot;
}

class StateStore {
 public:
  StateStore() = default;
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;
  ~StateStore() { Clear(); }

  template <class T>
  T& Get() {
    const size_t slot = StateSlot<T>();
    if (slot < slots_.size() && slots_[slot]) return static_cast<StateHolder<T>*>(slots_[slot])->value;
    auto made = std::make_unique<StateHolder<T>>();
    T& value = made->value;
    if (slots_.size() <= slot) slots_.resize(slot + 1, nullptr);
    slots_[slot] = made.get();
    order_.emplace_back(slot, std::move(made));
    return value;
  }
  template <class T>
  T* Find() const {
    const size_t slot = StateSlot<T>();
    return slot < slots_.size() && slots_[slot] ? &static_cast<StateHolder<T>*>(slots_[slot])->value : nullptr;
  }

  // Destroys every state, newest first. A state asked for while another one is being
  // destroyed is made anew and destroyed in its turn.
  void Clear();

 private:
  std::vector<StateHolderBase*> slots_;
  std::vector<std::pair<size_t, std::unique_ptr<StateHolderBase>>> order_;
};

StateStore& DetachedStates();

}  // namespace detail

template <class T>
T& ClassState();
// The same state if this run made it already, else nullptr (for a part that only cleans up).
template <class T>
T* FindClassState();

}  // namespace engine
