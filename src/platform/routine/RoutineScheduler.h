#pragma once
// Runs the routines of one engine. The frame loop calls ResumeAfterUpdate once per frame after
// the components' Update calls and ResumeEndOfFrame at the very end of the frame.

#include <memory>
#include <vector>

#include "platform/routine/Routine.h"

namespace engine {

class Clock;

namespace detail {
struct RoutineTask {
  RoutineScheduler* scheduler = nullptr;
  Component* host = nullptr;  // may be null for engine-owned routines
  Routine root;
  coro::coroutine_handle<> leaf;  // the innermost routine, resumed when the wait ends
  WaitKind kind = WaitKind::Frame;
  double target = 0;
  int64_t frame = 0;  // frame in which the wait began
  std::function<bool()> predicate;
  bool running = false;
  bool stopped = false;
  bool finished = false;
};
}  // namespace detail

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Starts `routine` on `host` and runs it to its first wait. The host must outlive the
  // routine or stop it (components stop theirs when deactivated or destroyed).
  RoutineHandle Start(Component* host, Routine routine);
  void Stop(const RoutineHandle& handle);
  void StopAll(Component* host);
  void StopEverything();

  void ResumeAfterUpdate();
  void ResumeEndOfFrame();

  size_t runningCount() const;
  const Clock& clock() const { return clock_; }

 private:
  friend struct WaitAwaiter;
  void Resume(detail::RoutineTask& task);
  void Finish(detail::RoutineTask& task);
  static void EndTask(detail::RoutineTask& task);
  void Compact();
  bool Ready(const detail::RoutineTask& t) const;

  const Clock& clock_;
  std::vector<std::shared_ptr<detail::RoutineTask>> tasks_;
  bool inEndOfFrame_ = false;
  int iterating_ = 0;
};

}  // namespace engine
