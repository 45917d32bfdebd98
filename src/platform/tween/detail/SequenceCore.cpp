/*
 * Plays a timeline of tweens and callbacks from one playhead. TweenCore::Goto calls Render, which
 * cuts a step at loop boundaries and hands each part to RunForward or, for a yoyo's odd loops,
 * RunBackward, with StartLoop between them. A step without callbacks goes to PlaceSilently. The
 * passes share each item's done flag, which keeps an item from running twice in one loop.
 */
#include "platform/tween/detail/SequenceCore.h"

#include <algorithm>

namespace engine::detail {

// Folds the tween's own delay into its start: at 1 with delay 0.5 and a full duration of 2, it
// runs from 1.5 to 3.5. The delay must be read before it is cleared. lastStart_ keeps 1, the time
// without the delay.
void SequenceCore::AddTween(double at, std::shared_ptr<TweenCore> tween) {
  at = std::max(0.0, at);
  Item item;
  item.start = at + std::max(0.0, tween->delay);
  tween->delay = 0;
  tween->delayDone = true;
  tween->parent = this;
  item.end = item.start + tween->FullDuration();
  item.tween = std::move(tween);
  lastStart_ = at;
  duration = std::max(duration, item.end);
  items_.push_back(std::move(item));
}

void SequenceCore::AddCallback(double at, std::function<void()> fn) {
  Item item;
  // A callback takes no time, so start and end coincide; it can still lengthen the sequence.
  item.start = item.end = std::max(0.0, at);
  item.callback = std::move(fn);
  duration = std::max(duration, item.end);
  items_.push_back(std::move(item));
}

void SequenceCore::MarkKilled() {
  killed = true;
  for (Item& it : items_)
    if (it.tween) it.tween->MarkKilled();
}

void SequenceCore::FireKill() {
  for (Item& it : items_)
    if (it.tween) it.tween->FireKill();
  TweenCore::FireKill();
}

void SequenceCore::Release() {
  for (Item& it : items_) {
    if (it.tween) it.tween->Release();
    it.callback = nullptr;
  }
  TweenCore::Release();
}

void SequenceCore::Render(double prev, double, Split b, bool callbacks) {
  if (TargetGone()) {
    lost = true;
    return;
  }
  if (!callbacks) {
    PlaceSilently(Backwards(b.loop) ? duration - b.local : b.local);
    return;
  }
  const Split a = SplitAt(prev);
  // With duration 2, a step from 1.5 to 4.5 runs 1.5 to 2 in loop 0, all of loop 1, then 0 to 0.5
  // in loop 2.
  for (int loop = a.loop;; ++loop) {
    const double from = loop == a.loop ? a.local : 0.0;
    const double until = loop == b.loop ? b.local : duration;
    // Backward loops mirror the time: 0.5 s into a 2 s loop is 1.5 on the items' timeline.
    if (Backwards(loop))
      RunBackward(duration - from, duration - until);
    else
      RunForward(from, until);
    if (killed || loop >= b.loop) return;
    StartLoop(loop + 1);
  }
}

void SequenceCore::RunForward(double, double to) {
  for (size_t i = 0; i < items_.size() && !killed; ++i) {
    Item& it = items_[i];
    if (it.done || it.start > to + kTimeEps) continue;
    if (!it.tween) {
      it.done = true;
      Fire(it.callback, "sequence callback");
      continue;
    }
    TweenCore& t = *it.tween;
    // Capped at the item's end, so a long step still lands exactly on its final state.
    t.Goto(std::min(to - it.start, t.FullDuration()), true);
    if (t.complete || t.lost) it.done = true;
  }
}

// Walks the items last to first, so that where several drive the same value the earliest one
// writes last. Callbacks do not fire on the way back, and tweens that never started have nothing
// to undo.
void SequenceCore::RunBackward(double from, double to) {
  for (size_t i = items_.size(); i-- > 0 && !killed;) {
    Item& it = items_[i];
    if (!it.tween || !it.tween->startupDone || it.tween->lost) continue;
    if (it.start > from + kTimeEps || it.end < to - kTimeEps) continue;
    TweenCore& t = *it.tween;
    t.Goto(std::clamp(to - it.start, 0.0, t.FullDuration()), false);
  }
}

void SequenceCore::StartLoop(int loop) {
  if (loopType == LoopType::Yoyo) {
    // Forward loops begin where the backward one left every item: at its start.
    if ((loop % 2) == 0)
      for (Item& it : items_) it.done = false;
    return;
  }
  // Rewinding in reverse leaves shared values as the earliest item had them. Rewind also clears
  // each tween's completion state, so its step and complete callbacks can fire again in the new
  // loop.
  for (size_t i = items_.size(); i-- > 0;) {
    Item& it = items_[i];
    if (it.tween && it.tween->startupDone && !it.tween->lost) it.tween->Rewind();
    it.done = false;
  }
}

void SequenceCore::PlaceSilently(double seqTime) {
  for (size_t i = items_.size(); i-- > 0;) {
    Item& it = items_[i];
    if (!it.tween) {
      // At time 0 every callback is pending again, even one placed at 0; later, those already
      // passed count as done and will not fire.
      it.done = seqTime > 0 && it.start <= seqTime + kTimeEps;
      continue;
    }
    TweenCore& t = *it.tween;
    if (!t.startupDone || t.lost) continue;
    t.Goto(std::clamp(seqTime - it.start, 0.0, t.FullDuration()), false);
    it.done = t.complete;
  }
}

}  // namespace engine::detail
