#pragma once
// The pending result of an asynchronous SDK call (a fetch, an activation). The SDK completes it
// on the main thread; the caller polls it or asks for a continuation that runs on the main
// thread, always from the engine's main-thread queue (never inside the call that registers it).
// Safe to poll and to register from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class ServiceTask : public std::enable_shared_from_this<ServiceTask> {
 public:
  enum class State { Pending, Completed, Faulted };

  static std::shared_ptr<ServiceTask> Make() { return std::make_shared<ServiceTask>(); }
  static std::shared_ptr<ServiceTask> Done(bool faulted = false);

  State state() const;
  bool IsCompleted() const { return state() != State::Pending; }  // finished, either way
  bool IsFaulted() const { return state() == State::Faulted; }

  void ContinueWithOnMainThread(std::function<void(const ServiceTask&)> then);

  // SDK side: finishes the task once; later calls are ignored.
  void Complete(bool faulted = false);

 private:
  void Schedule(std::function<void(const ServiceTask&)> then);
  mutable std::mutex mutex_;
  State state_ = State::Pending;
  std::vector<std::function<void(const ServiceTask&)>> continuations_;
};

}  // namespace engine
