/*
 * Drives coroutines from wait to wait. Start wraps a routine in a task and runs it to its first
 * wait; the awaiter records in the task what is awaited and which coroutine to resume, and the two
 * per-frame passes resume tasks whose wait is over. Nested routines are chained through their
 * promises, with the task's leaf naming the innermost. Stopping a task from within its own code
 * only marks it, and its frames go once control is back in Resume.
 */
#include "platform/routine/Routine.h"

#include <string>

#include "platform/log/Log.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Clock.h"

namespace engine {

// Returning the parent's handle transfers control straight to it, with the leaf moved back up
// first. A root has no parent: it marks the task finished and returns the no-op coroutine, so
// control falls back to Resume, which calls Finish.
coro::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    if (p.task) p.task->leaf = p.continuation;
    return p.continuation;
  }
  if (p.task) p.task->finished = true;
  return coro::noop_coroutine();
}

// Links the child to its parent and task before running it, so that a wait inside the child can
// find the task and the child's end can find the parent.
coro::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
  promise_type& cp = child.promise();
  cp.continuation = parent;
  cp.task = parent.promise().task;
  if (cp.task) cp.task->leaf = child;
  return child;
}

// Rethrows the child's failure at the parent's co_await, where the parent may catch it; if nobody
// does, it climbs to the root and Finish logs it.
void Routine::NestedAwaiter::await_resume() const {
  if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
}

bool RoutineHandle::IsRunning() const {
  auto t = task_.lock();
  return t && !t->finished && !t->stopped;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
  detail::RoutineTask* task = h.promise().task;
  if (!task) return;  // not started through a scheduler: it simply stays suspended
  const Clock& clock = task->scheduler->clock();
  task->leaf = h;
  task->kind = kind;
  task->frame = clock.frameCount();
  task->predicate = std::move(predicate);
  switch (kind) {
    case WaitKind::GameSeconds: task->target = clock.time() + seconds; break;
    case WaitKind::RealSeconds: task->target = clock.realtimeSinceStartup() + seconds; break;
    // A wait begun during frame 10's updates gets target 10 and ends in that frame; one begun
    // inside frame 10's end-of-frame pass gets 11, which keeps a loop of such waits to one turn
    // per frame.
    case WaitKind::EndOfFrame:
      // Resumed in this frame's end-of-frame pass, or the next one if that pass is running.
      task->target = static_cast<double>(clock.frameCount() + (task->scheduler->inEndOfFrame_ ? 1 : 0));
      break;
    default: task->target = 0; break;
  }
}

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(Component* host, Routine routine) {
  if (!routine.valid()) return {};
  if (host && !(host->gameObject() && host->gameObject()->activeInHierarchy())) {
    Log::Warning("Routine couldn't be started because the game object '" + host->name() + "' is inactive!");
    return {};
  }
  auto task = std::make_shared<detail::RoutineTask>();
  task->scheduler = this;
  task->host = host;
  task->root = std::move(routine);
  task->root.handle_.promise().task = task.get();
  task->leaf = task->root.handle_;
  if (host) ++host->routineCount_;
  // Listed and counted before the first run, because the routine's own code may already stop it or
  // its host's routines.
  tasks_.push_back(task);
  Resume(*task);
  return RoutineHandle(task);
}

void RoutineScheduler::EndTask(detail::RoutineTask& t) {
  if (t.host) {
    --t.host->routineCount_;
    t.host = nullptr;
  }
  // A running task's frames are still on the call stack, so destroying them here would pull them
  // from under the executing code; Resume does it afterwards.
  if (!t.running) t.root = Routine{};  // destroys the frames: nothing after the wait runs
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  auto t = handle.task_.lock();
  if (!t || t->finished || t->stopped) return;
  t->stopped = true;
  EndTask(*t);
  Compact();
}

void RoutineScheduler::StopAll(Component* host) {
  if (!host || host->routineCount_ == 0) return;
  // Walks by index with a shared copy of each task: destroying frames runs the destructors of
  // their locals, which may change tasks_.
  for (size_t i = 0; i < tasks_.size(); ++i) {
    auto t = tasks_[i];
    if (t->host == host && !t->finished && !t->stopped) {
      t->stopped = true;
      EndTask(*t);
    }
  }
  Compact();
}

void RoutineScheduler::StopEverything() {
  for (size_t i = 0; i < tasks_.size(); ++i) {
    auto t = tasks_[i];
    if (!t->finished && !t->stopped) {
      t->stopped = true;
      EndTask(*t);
    }
  }
  Compact();
}

void RoutineScheduler::Finish(detail::RoutineTask& t) {
  t.finished = true;
  if (t.root.valid() && t.root.handle_.promise().exception) {
    // The name is built before EndTask clears the host.
    const std::string who = t.host ? t.host->TypeName() + " on '" + t.host->name() + "'" : std::string("engine");
    try {
      std::rethrow_exception(t.root.handle_.promise().exception);
    } catch (const std::exception& e) {
      Log::Error("[Routine] " + who + ": " + e.what());
    } catch (...) {
      Log::Error("[Routine] " + who + ": unknown failure");
    }
  }
  EndTask(t);
}

void RoutineScheduler::Resume(detail::RoutineTask& task) {
  task.running = true;
  // Resumes the innermost coroutine, not the root, so a nested routine goes on from its own wait.
  task.leaf.resume();
  task.running = false;
  if (task.finished) {
    Finish(task);
  } else if (task.stopped) {
    task.root = Routine{};
  }
}

bool RoutineScheduler::Ready(const detail::RoutineTask& t) const {
  constexpr double kEps = 1e-6;
  // A wait begun in frame 10 is not looked at before frame 11, so even WaitSeconds(0) takes a
  // frame.
  if (clock_.frameCount() <= t.frame) return false;
  switch (t.kind) {
    case WaitKind::Frame: return true;
    case WaitKind::GameSeconds: return clock_.time() + kEps >= t.target;
    case WaitKind::RealSeconds: return clock_.realtimeSinceStartup() + kEps >= t.target;
    case WaitKind::Until: return !t.predicate || t.predicate();
    case WaitKind::EndOfFrame: return false;
  }
  return false;
}

void RoutineScheduler::ResumeAfterUpdate() {
  ++iterating_;
  // Routines started during the pass land past n and are left for a later pass, having just run to
  // their first wait. The raised iterating_ stops Compact from shifting the indices meanwhile.
  const size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<detail::RoutineTask> t = tasks_[i];
    if (t->finished || t->stopped || t->kind == WaitKind::EndOfFrame) continue;
    bool ready = false;
    // A throwing WaitUntil condition ends its own routine only; the pass goes on with the others.
    try {
      ready = Ready(*t);
    } catch (const std::exception& e) {
      Log::Error(std::string("[Routine] wait condition failed: ") + e.what());
      t->stopped = true;
      EndTask(*t);
      continue;
    }
    if (ready) Resume(*t);
  }
  --iterating_;
  Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
  ++iterating_;
  inEndOfFrame_ = true;
  const size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<detail::RoutineTask> t = tasks_[i];
    if (t->finished || t->stopped || t->kind != WaitKind::EndOfFrame) continue;
    if (static_cast<double>(clock_.frameCount()) >= t->target) Resume(*t);
  }
  inEndOfFrame_ = false;
  --iterating_;
  Compact();
}

void RoutineScheduler::Compact() {
  if (iterating_ > 0) return;
  // A stopped task that is still running stays listed, since Resume has yet to destroy its frames.
  std::erase_if(tasks_, [](const auto& t) { return (t->finished || t->stopped) && !t->running; });
}

size_t RoutineScheduler::runningCount() const {
  size_t n = 0;
  for (const auto& t : tasks_) n += (!t->finished && !t->stopped) ? 1 : 0;
  return n;
}

}  // namespace engine
