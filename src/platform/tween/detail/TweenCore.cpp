/*
 * Moves a tween's playhead and reports what happened on the way. Goto clamps the target, captures
 * start values on the first step that allows callbacks, has SplitAt turn the position into a loop
 * and a local time, and passes both to the subclass's Render. Callbacks follow in a fixed order:
 * OnUpdate, OnStepComplete, OnComplete. Since a callback may kill the tween, killed is read again
 * before any further work.
 */
#include "platform/tween/detail/TweenCore.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/log/Log.h"

namespace engine::detail {

// An exception stops here and is logged, so a throwing callback does not break off the step that
// ran it.
void TweenCore::Fire(const std::function<void()>& fn, const char* what) {
  if (!fn) return;
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Error(std::string("[Tween] ") + what + " failed: " + e.what());
  } catch (...) {
    Log::Error(std::string("[Tween] ") + what + " failed");
  }
}

const std::string& TweenCore::id() const {
  // A shared empty string, so the returned reference stays valid when no extras exist.
  static const std::string kNone;
  return extras ? extras->id : kNone;
}

TweenCore::Split TweenCore::SplitAt(double pos) {
  if (duration <= 0) return {loops > 1 ? loops - 1 : 0, 0};
  if (pos >= FullDuration()) return {loops - 1, duration};
  // Divides only when the position has left the cached loop, in either direction.
  if (!(pos >= loopBase_ && pos < loopBase_ + duration)) {
    loopIndex_ = static_cast<int>(std::floor(pos / duration));
    loopBase_ = loopIndex_ * duration;
  }
  int loop = loopIndex_;
  double local = pos - loopBase_;
  // With duration 2, position 4 is found as loop 2 at 0 and returned as loop 1 at 2. Position 0
  // stays at the start of loop 0.
  if (loop > 0 && local < kTimeEps) {
    --loop;
    local = duration;
  } else if (local > duration) {
    local = duration;
  } else if (local < 0) {
    local = 0;
  }
  return {loop, local};
}

void TweenCore::Goto(double to, bool callbacks) {
  const double full = FullDuration();
  // Written as a negation so that NaN also becomes 0.
  if (!(to > 0)) to = 0;
  // Snaps to the end when within the slack, so rounding in summed frame times cannot leave a tween
  // just short of complete.
  if (to + kTimeEps >= full) to = full;
  if (!callbacks && !startupDone) {
    position = to;  // nothing captured yet, so nothing to show
    return;
  }
  if (!startupDone) {
    startupDone = true;
    if (!Startup()) {
      lost = true;
      return;
    }
  }
  if (callbacks && !started) {
    started = true;
    if (extras) Fire(extras->onStart, "OnStart");
    if (killed) return;
  }
  const double prev = position;
  // Stored before rendering, so callbacks run by Render or after it see the new position.
  position = to;
  const Split at = SplitAt(to);
  Render(prev, to, at, callbacks);
  if (killed || lost) return;
  // A playhead on a boundary reads as the end of the earlier loop, which is then done.
  const int loopsNow =
      to >= full ? std::max(loops, 1) : (duration > 0 && at.local + kTimeEps >= duration ? at.loop + 1 : at.loop);
  if (!callbacks) {
    // Set directly, and possibly lowered, so a later forward pass reports these loops and the
    // completion again.
    completedLoops = loopsNow;
    complete = to >= full;
    return;
  }
  if (extras) Fire(extras->onUpdate, "OnUpdate");
  if (killed) return;
  // One call for each loop passed: a first step to 4.5 with duration 2 fires twice.
  while (completedLoops < loopsNow) {
    ++completedLoops;
    if (extras) Fire(extras->onStepComplete, "OnStepComplete");
    if (killed) return;
  }
  if (to >= full && !complete) {
    complete = true;
    if (extras) Fire(extras->onComplete, "OnComplete");
  }
}

}  // namespace engine::detail
