/*
 * Forwards calls on a tween handle to the shared core behind it, after checking that the core can
 * still take them. Settings that shape the motion pass through Settable, other changes through
 * Live; on an empty or killed core the call falls through and the handle is returned, so chains
 * keep working. Whatever touches the runner's lists (kill, complete, retarget) goes to the
 * manager, while the rest writes fields on the core directly.
 */
#include "platform/tween/Tween.h"

#include "platform/log/Log.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/detail/TweenCore.h"

namespace engine {

namespace {
// Settings only take while the tween has not stepped yet.
bool Settable(const detail::TweenCore* core, const char* what) {
  // An empty or killed handle is refused silently; only a live tween that has started or been
  // nested logs the warning.
  if (!core || core->killed) return false;
  if (core->startupDone || core->parent) {
    Log::Warning(std::string("[Tween] ") + what + " ignored: the tween already started or sits in a sequence");
    return false;
  }
  return true;
}
bool Live(const detail::TweenCore* core) { return core && !core->killed; }
}  // namespace

bool Tween::IsActive() const { return Live(core_.get()); }
bool Tween::IsComplete() const { return core_ && core_->complete; }
bool Tween::IsPlaying() const { return Live(core_.get()) && !core_->paused && core_->delayDone; }

float Tween::Duration(bool includeLoops) const {
  if (!core_) return 0;
  return static_cast<float>(includeLoops ? core_->FullDuration() : core_->duration);
}

float Tween::Elapsed(bool includeLoops) const {
  if (!core_) return 0;
  // The position runs on across loops, so finished loops are subtracted: with a duration of 0.5, a
  // position of 1.2 and 2 loops done, 0.2 is returned. Without a positive duration there is
  // nothing to subtract and the whole position is returned.
  if (includeLoops || core_->duration <= 0) return static_cast<float>(core_->position);
  const double loopsDone = core_->completedLoops;
  return static_cast<float>(core_->position - loopsDone * core_->duration);
}

int Tween::CompletedLoops() const { return core_ ? core_->completedLoops : 0; }

const std::string& Tween::id() const {
  static const std::string kNone;
  return core_ ? core_->id() : kNone;
}

Object* Tween::target() const { return core_ ? core_->target.get() : nullptr; }

Tween& Tween::SetEase(Ease ease) {
  if (Settable(core_.get(), "SetEase")) core_->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  // A negative or NaN delay fails the comparison and becomes 0.
  if (Settable(core_.get(), "SetDelay")) core_->delay = seconds > 0 ? seconds : 0;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (!Settable(core_.get(), "SetLoops")) return *this;
  if (loops == 0) loops = 1;
  // Any negative count ends up as -1, so -5 also means endless; the manager tests for endless with
  // loops < 0.
  if (loops < -1) loops = -1;
  core_->loops = loops;
  core_->loopType = type;
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (Settable(core_.get(), "SetRelative")) core_->relative = relative;
  return *this;
}

Tween& Tween::SetUpdate(TimeMode mode) {
  // Checked with Live only, so the mode can change in mid-play: the manager picks the time step
  // anew each frame.
  if (Live(core_.get())) core_->timeMode = mode;
  return *this;
}

Tween& Tween::SetId(std::string id) {
  if (Live(core_.get())) core_->More().id = std::move(id);
  return *this;
}

Tween& Tween::SetTarget(Object* target) {
  // The manager files root tweens by target, so the change must go through it to keep that index
  // right.
  if (Live(core_.get()) && core_->manager) core_->manager->Retarget(*core_, target);
  return *this;
}

Tween& Tween::From(bool relative) {
  if (!Settable(core_.get(), "From")) return *this;
  if (!core_->MakeFrom(relative)) Log::Warning("[Tween] From: only a fresh tween on a value can be turned around");
  return *this;
}

Tween& Tween::OnStart(std::function<void()> fn) {
  if (Live(core_.get())) core_->More().onStart = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (Live(core_.get())) core_->More().onUpdate = std::move(fn);
  return *this;
}
Tween& Tween::OnStepComplete(std::function<void()> fn) {
  if (Live(core_.get())) core_->More().onStepComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (Live(core_.get())) core_->More().onComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
  if (Live(core_.get())) core_->More().onKill = std::move(fn);
  return *this;
}

void Tween::Kill(bool complete) {
  if (Live(core_.get()) && core_->manager) core_->manager->Kill(*core_, complete);
}

void Tween::Complete() {
  if (Live(core_.get()) && core_->manager) core_->manager->Complete(*core_);
}

void Tween::Pause() {
  // Only raises a flag that makes the manager skip the tween, so its position and the delay
  // already waited are kept for Play.
  if (Live(core_.get()) && !core_->parent) core_->paused = true;
}

void Tween::Play() {
  if (Live(core_.get())) core_->paused = false;
}

TweenAwaiter WaitTween(Tween tween) {
  TweenAwaiter awaiter;
  awaiter.kind = WaitKind::Until;
  // The lambda must copy the handle before the move below. Made after it, the copy would be empty,
  // read as inactive and end the wait at once.
  awaiter.predicate = [tween] { return !tween.IsActive() || tween.IsComplete(); };
  awaiter.tween = std::move(tween);
  return awaiter;
}

}  // namespace engine
