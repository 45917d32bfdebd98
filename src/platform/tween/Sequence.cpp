/*
 * Builds a sequence by placing tweens, gaps and callbacks on its timeline. The public methods
 * fetch the core through seq(), go through the CanGrow check and return *this for chaining; a
 * refused call leaves the sequence as it was. Append and Join differ from Insert in the start time
 * they hand to InsertAt.
 */
#include "platform/tween/Sequence.h"

#include <string>

#include "platform/log/Log.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/detail/SequenceCore.h"

namespace engine {

namespace {
// A missing or killed sequence is refused silently; one that is no longer fresh also logs an error
// naming the operation.
bool CanGrow(const detail::SequenceCore* seq, const char* op) {
  if (!seq || seq->killed) return false;
  if (!seq->Fresh()) {
    Log::Error(std::string("[Tween] Sequence.") + op + ": the sequence already started or is nested");
    return false;
  }
  return true;
}
}  // namespace

detail::SequenceCore* Sequence::seq() const { return static_cast<detail::SequenceCore*>(core_.get()); }

namespace {
void InsertAt(detail::SequenceCore* s, double at, const Tween& tween) {
  if (!CanGrow(s, "Insert")) return;
  detail::TweenCore* item = tween.core();
  if (!item || item == s || !item->Fresh() || !item->manager) {
    Log::Error("[Tween] Sequence.Insert: only a fresh tween that is in no sequence can be added");
    return;
  }
  if (item->loops < 0) {
    Log::Warning("[Tween] Sequence.Insert: an endless tween plays one loop inside a sequence");
    // Changes the passed tween itself, not a copy.
    item->loops = 1;
  }
  item->manager->Nest(*item);
  s->AddTween(at, item->shared_from_this());
}
}  // namespace

Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
  InsertAt(seq(), atSeconds, tween);
  return *this;
}

Sequence& Sequence::Append(const Tween& tween) {
  // Null is checked here because duration is read before CanGrow runs.
  if (detail::SequenceCore* s = seq()) InsertAt(s, s->duration, tween);
  return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
  if (detail::SequenceCore* s = seq()) InsertAt(s, s->lastStart(), tween);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  detail::SequenceCore* s = seq();
  // CanGrow comes first, so even a zero or negative interval logs on a started sequence.
  if (CanGrow(s, "AppendInterval") && seconds > 0) s->AddInterval(seconds);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  detail::SequenceCore* s = seq();
  if (CanGrow(s, "AppendCallback")) s->AddCallback(s->duration, std::move(fn));
  return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
  detail::SequenceCore* s = seq();
  if (CanGrow(s, "InsertCallback")) s->AddCallback(atSeconds, std::move(fn));
  return *this;
}

}  // namespace engine
