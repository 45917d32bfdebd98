#pragma once
// The handle of an asynchronous load: poll it, or await it in a routine.
//
//   AsyncLoad<JsonAsset> load = Resources::LoadAsync<JsonAsset>("Configs/Tuning");
//   co_await load.Wait();                    // resumes in the frame the load completed
//   if (load.status() == LoadStatus::Success) Use(load.result());
//
// Copies share one operation. A load never completes in the frame that started it.

#include <memory>
#include <string>
#include <vector>

#include "platform/routine/Routine.h"
#include "platform/storage/Asset.h"

namespace engine {

class Resources;
class Addressables;

namespace detail {
template <class R>
struct AsyncState {
  LoadStatus status = LoadStatus::Pending;
  R result{};
  std::string error;  // why it failed (Failed / NotFound with a reason)
  std::string key;    // the resource path or addressable key asked for
  bool released = false;
};
}  // namespace detail

template <class R>
class AsyncResult {
 public:
  AsyncResult() = default;

  bool valid() const { return state_ != nullptr; }
  bool isDone() const { return !state_ || state_->status != LoadStatus::Pending; }
  // Failed for an empty handle.
  LoadStatus status() const { return state_ ? state_->status : LoadStatus::Failed; }
  // The loaded value once done; empty before, on failure and after a release.
  const R& result() const { return state_ ? state_->result : Empty(); }
  const std::string& error() const { return state_ ? state_->error : EmptyText(); }
  const std::string& key() const { return state_ ? state_->key : EmptyText(); }

  // co_await handle.Wait() inside a routine: goes on once the load is done.
  WaitAwaiter Wait() const {
    return WaitUntil([s = state_] { return !s || s->status != LoadStatus::Pending; });
  }

  bool operator==(const AsyncResult& other) const { return state_ == other.state_; }

 private:
  friend class Resources;
  friend class Addressables;
  explicit AsyncResult(std::shared_ptr<detail::AsyncState<R>> state) : state_(std::move(state)) {}
  static const R& Empty() {
    static const R empty{};
    return empty;
  }
  static const std::string& EmptyText() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<detail::AsyncState<R>> state_;
};

// One asset, and every asset of a folder.
template <class T>
using AsyncLoad = AsyncResult<std::shared_ptr<T>>;
template <class T>
using AsyncLoadAll = AsyncResult<std::vector<std::shared_ptr<T>>>;

}  // namespace engine
