#pragma once
// A handle to one tween (a tweener or a sequence) owned by the TweenManager. Handles are cheap
// to copy and stay safe after the tween ends: every setter and control then does nothing and
// IsActive() reads false. Make tweens with the makers in Tweens.h.
//
//   Tween t = Tweens::LocalMove(&tool->transform(), {0, 2, 0}, 0.5f)
//                 .SetEase(Ease::OutCubic).SetDelay(0.2f).OnComplete([] { ... });
//   co_await WaitTween(t);   // inside a Routine: resumes once t completed or was killed
//
// Timing. A tween made during frame N takes its first step in frame N+1 (like WaitSeconds), so
// a 1 s tween made at frame 0 ends exactly at 1 s. It is stepped once per frame by the game
// time (frozen at time scale 0) or, with SetUpdate(TimeMode::Unscaled), by real time.
//
// Settings (ease, delay, loops, relative, from, update mode) belong to the moment before the
// tween's first step; set them in the same frame the tween is made.
//
// Callbacks, in the order they fire within one step: OnStart (once, when the delay is over),
// OnUpdate (every step), OnStepComplete (each finished loop), OnComplete (at the very end),
// OnKill (once, when the tween is removed for any reason: completed, killed, target gone).
// Kill and Complete may be called from inside any callback, on any tween.
//
// A tween whose target (SetTarget, or the object a maker was given) is destroyed ends quietly:
// no more values are written, OnComplete does not run, OnKill does.

#include <functional>
#include <memory>
#include <string>

#include "platform/routine/Routine.h"
#include "platform/scene/Object.h"
#include "platform/tween/Ease.h"

namespace engine {

namespace detail {
class TweenCore;
}

enum class LoopType {
  Restart,      // every loop plays from the start value to the end value
  Yoyo,         // odd loops play backwards
  Incremental,  // every loop continues from where the last one ended (end - start added each time)
};

enum class TimeMode {
  Scaled,    // game time: stands still while the time scale is 0
  Unscaled,  // real time: keeps running while the game is paused for an advert
};

class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

  // --- State ---
  bool valid() const { return core_ != nullptr; }  // made by a maker (it may have ended since)
  bool IsActive() const;                           // not yet completed, killed or ended with its target
  bool IsComplete() const;                         // reached its end (it is inactive afterwards)
  bool IsPlaying() const;                          // active, not paused, delay over
  float Duration(bool includeLoops = true) const;  // seconds; infinity for endless loops
  float Elapsed(bool includeLoops = true) const;   // seconds played (delay not counted)
  int CompletedLoops() const;
  const std::string& id() const;
  Object* target() const;  // nullptr when none or gone

  // --- Settings (before the first step) ---
  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // `loops` plays in total (0 is taken as 1); -1 loops forever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The end value is an offset from the value the tween starts from.
  Tween& SetRelative(bool relative = true);
  Tween& SetUpdate(TimeMode mode);
  Tween& SetId(std::string id);
  // Kill/Complete by target find the tween under this object; its death ends the tween.
  Tween& SetTarget(Object* target);
  // Turns a tweener around at once: its target jumps to the end value it was given (or to
  // current + that value when `relative`) and the tween runs back to the current value.
  Tween& From(bool relative = false);

  // --- Callbacks (one of each kind; a later call replaces the earlier one) ---
  Tween& OnStart(std::function<void()> fn);
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnStepComplete(std::function<void()> fn);
  Tween& OnComplete(std::function<void()> fn);
  Tween& OnKill(std::function<void()> fn);

  // --- Control (root tweens only; a tween inside a sequence follows its sequence) ---
  // Removes the tween; with `complete` it is first sent to its end (OnComplete runs). An endless
  // tween cannot be completed: Kill(true) stops it where it is, Complete() does nothing.
  void Kill(bool complete = false);
  void Complete();
  void Pause();
  void Play();

  detail::TweenCore* core() const { return core_.get(); }
  bool operator==(const Tween& o) const { return core_ == o.core_; }

 protected:
  std::shared_ptr<detail::TweenCore> core_;
};

// Inside a Routine: `co_await WaitTween(t)` resumes once `t` completed or is no longer active
// (killed, ended with its target). The routine goes on in the frame the tween ended, since
// tweens step before routines resume. An empty or already finished tween does not wait at all.
struct TweenAwaiter : WaitAwaiter {
  Tween tween;
  bool await_ready() const noexcept { return !tween.IsActive() || tween.IsComplete(); }
};
TweenAwaiter WaitTween(Tween tween);

}  // namespace engine
