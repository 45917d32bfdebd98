#pragma once
// Internals of the tween facility: what a Tween handle points at. Game code uses Tween.h,
// Sequence.h and Tweens.h only.
//
// Every tween has one timeline of FullDuration() seconds (duration × loops; endless loops have
// an infinite one) and a playhead `position` on it. Goto(to) moves the playhead and renders
// the state at `to`: the value for a tweener, the items that start, run or end for a sequence.
// Because the state is a function of the playhead, an item of a sequence that ends in the
// middle of a step leaves the rest of that step to the items after it.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

namespace engine {

class TweenManager;

namespace detail {

class SequenceCore;

// Slack for comparing accumulated frame times with durations.
inline constexpr double kTimeEps = 1e-6;
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

class TweenCore : public std::enable_shared_from_this<TweenCore> {
 public:
  explicit TweenCore(TweenManager* owner) : manager(owner) {}
  virtual ~TweenCore() = default;
  TweenCore(const TweenCore&) = delete;
  TweenCore& operator=(const TweenCore&) = delete;

  // Callbacks and the id live apart from the fields every step reads, made on first use.
  struct Extras {
    std::string id;
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
  };

  // --- Fields every step reads (kept together) ---
  double position = 0;  // playhead on the full timeline, seconds
  double duration = 0;  // one loop, seconds
  double delay = 0;
  double delayElapsed = 0;
  int loops = 1;  // -1: endless
  int completedLoops = 0;
  LoopType loopType = LoopType::Restart;
  TimeMode timeMode = TimeMode::Scaled;
  Ease ease = kDefaultEase;
  bool relative = false;
  bool delayDone = false;
  bool startupDone = false;  // start values captured
  bool started = false;      // OnStart fired
  bool complete = false;
  bool killed = false;  // removed (or being removed) from play
  bool lost = false;    // the target died
  bool paused = false;
  bool busy = false;               // a root tween inside its own step
  bool completeRequested = false;  // Complete() asked while busy
  Ref<Object> target;
  const Object* targetKey = nullptr;  // the address the manager's index files the tween under
  TweenManager* manager;
  SequenceCore* parent = nullptr;  // set once the tween is an item of a sequence
  int64_t createdFrame = 0;
  std::unique_ptr<Extras> extras;

  Extras& More() {
    if (!extras) extras = std::make_unique<Extras>();
    return *extras;
  }
  const std::string& id() const;

  // Endless loops of nothing would never end: they count as one.
  double FullDuration() const {
    if (loops < 0) return duration > 0 ? kInfinity : 0;
    return duration * loops;
  }
  bool TargetGone() const { return targetKey != nullptr && target.get() == nullptr; }
  // Never stepped and not yet nested or killed: settings and sequence insertion are allowed.
  bool Fresh() const { return !killed && parent == nullptr && !startupDone && delayElapsed == 0 && position == 0; }

  // Moves the playhead to `to` (clamped to the timeline) and renders it. With `callbacks`
  // false nothing fires and no start values are captured: rewinds and the backward half of a
  // yoyo sequence use it.
  void Goto(double to, bool callbacks);
  // Back to the start of the timeline without callbacks.
  void Rewind() { Goto(0, false); }

  // Turns the tween around (Tween::From). False when this kind of tween cannot.
  virtual bool MakeFrom(bool /*relative*/) { return false; }
  // Marks this tween, and everything inside it, killed.
  virtual void MarkKilled() { killed = true; }
  // Runs OnKill (inner items first), then drops every stored function so that handles captured
  // in callbacks do not keep each other alive.
  void FinishKill() {
    FireKill();
    Release();
  }
  virtual void FireKill() {
    if (extras) Fire(extras->onKill, "OnKill");
  }
  // Drops every stored function without running any.
  virtual void Release() {
    if (extras)
      extras->onStart = extras->onUpdate = extras->onStepComplete = extras->onComplete = extras->onKill = nullptr;
  }

  // Runs a callback, logging what it throws.
  static void Fire(const std::function<void()>& fn, const char* what);

 protected:
  struct Split {
    int loop;
    double local;  // seconds into that loop
  };
  // Loop and time within it at playhead `pos`. A playhead exactly on a loop boundary reads as
  // the end of the earlier loop, so a finished loop shows its end value.
  Split SplitAt(double pos);
  bool Backwards(int loop) const { return loopType == LoopType::Yoyo && (loop % 2) == 1; }

  // Captures start values; false when the target is gone.
  virtual bool Startup() { return true; }
  // Shows the state at playhead `to`, which SplitAt gave as `at`.
  virtual void Render(double prev, double to, Split at, bool callbacks) = 0;

 private:
  // The loop the playhead was last found in: most steps stay inside it, which spares a division.
  double loopBase_ = 0;
  int loopIndex_ = 0;
};

// A tween that only takes time (delayed calls).
class IntervalCore final : public TweenCore {
 public:
  using TweenCore::TweenCore;

 protected:
  void Render(double, double, Split, bool) override {
    if (TargetGone()) lost = true;
  }
};

}  // namespace detail
}  // namespace engine
