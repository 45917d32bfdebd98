#pragma once
// A tween made of tweens on one timeline. Items keep the order they were added in; a nested
// tween's delay moves its start along the timeline. Make one with Tweens::NewSequence().
//
//   Sequence s = Tweens::NewSequence();
//   s.Append(Tweens::LocalMoveZ(tr, 1, 0.7f)).Join(Tweens::Scale(tr, 1.2f, 0.7f))
//    .AppendInterval(0.1f).AppendCallback([] { ... }).Append(Tweens::LocalMoveZ(tr, 0, 0.3f));
//
// Time carries through: a step that takes one item past its end moves the next ones by the
// rest of that step in the same frame. A tween handed to a sequence leaves the manager's list
// and is driven by the sequence only (its own Kill, Complete, Pause and update mode are then
// ignored; Kill/Complete by target do not see it). Items must be fresh: not started, not in
// another sequence. An endless item counts as one loop. A yoyo loop of the sequence plays its
// items backwards without their callbacks; an incremental sequence loops like Restart.

#include <functional>

#include "platform/tween/Tween.h"

namespace engine {

namespace detail {
class SequenceCore;
}

class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}

  Sequence& Append(const Tween& tween);  // at the current end
  Sequence& Join(const Tween& tween);    // at the start of the last added item
  Sequence& Insert(float atSeconds, const Tween& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);  // at the current end
  Sequence& InsertCallback(float atSeconds, std::function<void()> fn);

 private:
  detail::SequenceCore* seq() const;
};

}  // namespace engine
