#pragma once
// Resumable routines as C++20 coroutines. A routine is a function returning Routine that
// co_awaits waits:
//
//   Routine Blink(SpriteRenderer* s) {
//     co_await WaitSeconds(0.5f);      // game time: stands still while the time scale is 0
//     co_await WaitRealtime(1.0f);     // real time: runs on while the game is paused
//     co_await WaitFrame();            // the next frame, after the updates
//     co_await WaitEndOfFrame();       // this frame, after late updates and drawing
//     co_await WaitUntil([&] { return ready; });
//     co_await Other();                // a nested routine, awaited to its end
//   }
//
// A routine starts on a host component (Component::StartRoutine) and runs at once until its
// first wait, as the engine's routines always have. It ends when it returns, when it is
// stopped, or when its host is deactivated or destroyed; a stopped routine never runs its rest.
// Waits other than WaitEndOfFrame resume after the frame's Update calls, never in the frame
// in which they began.

#include "platform/routine/Coroutine.h"
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Component;
class RoutineScheduler;
namespace detail {
struct RoutineTask;
}

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    coro::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }

    coro::coroutine_handle<> continuation;
    std::exception_ptr exception;
    detail::RoutineTask* task = nullptr;
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }

  // Awaiting a routine runs it nested; the awaiting routine goes on when it has finished.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    coro::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const;
  };
  NestedAwaiter operator co_await() const& noexcept { return {handle_}; }

 private:
  friend class RoutineScheduler;
  Handle handle_{};
};

// Returned by StartRoutine; empty or finished handles are harmless to stop.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }

 private:
  friend class RoutineScheduler;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineTask> t) : task_(std::move(t)) {}
  std::weak_ptr<detail::RoutineTask> task_;
};

// --- Waits ---
enum class WaitKind { Frame, GameSeconds, RealSeconds, Until, EndOfFrame };

struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

inline WaitAwaiter WaitFrame() { return {WaitKind::Frame, 0, {}}; }
inline WaitAwaiter WaitSeconds(double s) { return {WaitKind::GameSeconds, s, {}}; }
inline WaitAwaiter WaitRealtime(double s) { return {WaitKind::RealSeconds, s, {}}; }
inline WaitAwaiter WaitEndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
inline WaitAwaiter WaitUntil(std::function<bool()> pred) { return {WaitKind::Until, 0, std::move(pred)}; }
inline WaitAwaiter WaitWhile(std::function<bool()> pred) {
  return {WaitKind::Until, 0, [p = std::move(pred)] { return !p(); }};
}

}  // namespace engine
