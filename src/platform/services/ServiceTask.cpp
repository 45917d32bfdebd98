/*
 * Holds the one-time outcome of an asynchronous call and the continuations waiting for it.
 * Continuations registered while pending are stored until Complete; later ones go straight to
 * Schedule, and both end up in the engine's main-thread queue.
 */
#include "platform/services/ServiceTask.h"

#include "platform/scene/Engine.h"

namespace engine {

std::shared_ptr<ServiceTask> ServiceTask::Done(bool faulted) {
  auto task = Make();
  task->Complete(faulted);
  return task;
}

ServiceTask::State ServiceTask::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void ServiceTask::ContinueWithOnMainThread(std::function<void(const ServiceTask&)> then) {
  if (!then) return;
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::Pending) {
      continuations_.push_back(std::move(then));
      return;
    }
  }
  Schedule(std::move(then));
}

void ServiceTask::Complete(bool faulted) {
  std::vector<std::function<void(const ServiceTask&)>> ready;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Pending) return;
    state_ = faulted ? State::Faulted : State::Completed;
    // Taken under the lock that changes the state, so a continuation registered at the same moment
    // is either in this list or sees the finished state.
    ready.swap(continuations_);
  }
  for (auto& then : ready) Schedule(std::move(then));
}

void ServiceTask::Schedule(std::function<void(const ServiceTask&)> then) {
  Engine* engine = Engine::TryGet();
  if (!engine) return;  // no main thread left to run it on
  // Holding self keeps the task alive until the continuation has run.
  engine->mainThread().Post([self = shared_from_this(), then = std::move(then)] { then(*self); });
}

}  // namespace engine
