#pragma once
// A timeline of items: tweens (placed at a start time, their delay folded in) and callbacks.
// Items are rendered from the sequence's playhead, in the order they were added, so an item
// that ends mid-step hands the rest of the step to the items after it.

#include <functional>
#include <memory>
#include <vector>

#include "platform/tween/detail/TweenCore.h"

namespace engine::detail {

class SequenceCore final : public TweenCore {
 public:
  using TweenCore::TweenCore;

  struct Item {
    std::shared_ptr<TweenCore> tween;  // empty for a callback
    std::function<void()> callback;
    double start = 0;
    double end = 0;
    bool done = false;  // finished in the current loop
  };

  // Places `tween` at `at` seconds; the caller checked that it may be nested.
  void AddTween(double at, std::shared_ptr<TweenCore> tween);
  void AddCallback(double at, std::function<void()> fn);
  void AddInterval(double seconds) { duration += seconds; }
  double lastStart() const { return lastStart_; }
  const std::vector<Item>& items() const { return items_; }

  void MarkKilled() override;
  void FireKill() override;
  void Release() override;

 protected:
  void Render(double prev, double to, Split at, bool callbacks) override;

 private:
  void RunForward(double from, double to);
  void RunBackward(double from, double to);
  void StartLoop(int loop);
  void PlaceSilently(double seqTime);

  std::vector<Item> items_;
  double lastStart_ = 0;
};

}  // namespace engine::detail
