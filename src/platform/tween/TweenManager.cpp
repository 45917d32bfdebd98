/*
 * Steps the root tweens once per frame and takes them out when they end. Update hands each
 * playable tween to Step, which uses up its delay and then moves the core with Goto. A tween that
 * ends is marked killed at once and parked in dying_, Flush finishes it off, and Compact drops it
 * from roots_ last. While depth_ is above zero, callbacks may add or kill tweens, but Kill does
 * not flush and Compact does not erase, so loops over roots_ stay valid.
 */
#include "platform/tween/TweenManager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/log/Log.h"
#include "platform/tween/detail/TweenCore.h"

namespace engine {

namespace {
constexpr uint64_t kDefaultSeed = 0x5eed7ea5u;

// splitmix64: small, fast, and the same sequence on every machine.
uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
}  // namespace

TweenManager::TweenManager(Engine& engine) : engine_(engine), rng_(kDefaultSeed) {}

TweenManager::~TweenManager() {
  // The engine is going: no callbacks any more, only release what the tweens hold.
  for (auto& core : roots_) {
    // Marking comes first so that handles outliving the manager read as inactive and never follow
    // their pointer to it. Entries in dying_ were already marked by Kill.
    core->MarkKilled();
    core->Release();
  }
  for (auto& core : dying_) core->Release();
  roots_.clear();
  dying_.clear();
  byTarget_.clear();
}

TweenManager& TweenManager::Get() { return Engine::Get().Service<TweenManager>(); }

void TweenManager::SetRandomSeed(uint64_t seed) { rng_ = seed; }

float TweenManager::RandomRange(float lo, float hi) {
  // The top 53 bits scaled by 2^-53 give a double in [0, 1), which is then stretched over the
  // range: 0.25 between -1 and 1 gives -0.5.
  const double unit = static_cast<double>(NextRandom(rng_) >> 11) * (1.0 / 9007199254740992.0);
  return lo + static_cast<float>(unit) * (hi - lo);
}

Tween TweenManager::Add(std::shared_ptr<detail::TweenCore> core, Object* target) {
  core->manager = this;
  core->createdFrame = engine_.clock().frameCount();
  if (target && !Ref<Object>(target)) {
    // Not owned by the scene (no handle can watch it): play without a target rather than end
    // at once as if it had died.
    Log::Warning("[Tween] the target is not a scene object; the tween plays without one");
    target = nullptr;
  }
  if (target) {
    core->target = Ref<Object>(target);
    // The plain address is kept beside the handle because the handle stops giving it once the
    // object dies, and Unindex still needs it to find the entry. It serves as a key and is not
    // dereferenced here.
    core->targetKey = target;
    Index(*core);
  }
  roots_.push_back(core);
  return Tween(std::move(core));
}

void TweenManager::Index(detail::TweenCore& core) {
  if (core.targetKey) byTarget_[core.targetKey].push_back(&core);
}

void TweenManager::Unindex(detail::TweenCore& core) {
  if (!core.targetKey) return;
  auto it = byTarget_.find(core.targetKey);
  if (it == byTarget_.end()) return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), &core), list.end());
  if (list.empty()) byTarget_.erase(it);
}

void TweenManager::Retarget(detail::TweenCore& core, Object* target) {
  if (core.killed) return;
  // A nested tween was taken out of the index by Nest and must not get back in, or control by
  // target would find it. For a root tween, Unindex has to run while targetKey still holds the old
  // key.
  const bool indexed = core.parent == nullptr;
  if (indexed) Unindex(core);
  if (target && !Ref<Object>(target)) {
    Log::Warning("[Tween] SetTarget: the target is not a scene object; the tween plays without one");
    target = nullptr;
  }
  core.target = Ref<Object>(target);
  core.targetKey = target;
  if (indexed) Index(core);
}

void TweenManager::Nest(detail::TweenCore& core) {
  Unindex(core);
  // The entry stays in roots_ until Compact erases it, as Nest may be called from a callback while
  // Update is looping. After that the manager no longer keeps the core alive, so the sequence has
  // to.
  ++stale_;
}

void TweenManager::Update() {
  const Clock& clock = engine_.clock();
  const int64_t frame = clock.frameCount();
  const double scaled = clock.deltaTime();
  const double unscaled = clock.unscaledDeltaTime();
  ++depth_;
  // Tweens made during this pass are appended and wait for the next frame.
  const size_t n = roots_.size();
  for (size_t i = 0; i < n; ++i) {
    // A callback may add tweens and make roots_ reallocate, so the loop goes by index and keeps a
    // pointer to the core, not to the vector's element. The core itself stays alive, since nothing
    // leaves roots_ before Compact.
    detail::TweenCore* core = roots_[i].get();
    // The frame test holds back tweens made earlier in this same frame, which the size taken above
    // already includes.
    if (core->killed || core->parent || core->paused || core->createdFrame >= frame) continue;
    try {
      Step(*core, core->timeMode == TimeMode::Unscaled ? unscaled : scaled);
    } catch (const std::exception& e) {
      // The exception skipped the line in Step that clears this flag. Only the failing tween is
      // killed; the loop goes on with the others.
      core->busy = false;
      Log::Error(std::string("[Tween] a tween failed and was killed: ") + e.what());
      Kill(*core, false);
    }
  }
  --depth_;
  Flush();
  Compact();
}

void TweenManager::Step(detail::TweenCore& core, double dt) {
  if (!core.delayDone) {
    if (core.TargetGone()) {
      Kill(core, false);  // ends quietly: nothing written, no OnComplete
      return;
    }
    core.delayElapsed += dt;
    if (core.delayElapsed + detail::kTimeEps < core.delay) return;
    // The part of the step beyond the delay is played at once: with a delay of 0.2, 0.19 waited
    // and a step of 0.05, the tween starts 0.04 in.
    dt = std::max(0.0, core.delayElapsed - core.delay);
    core.delayDone = true;
  }
  core.busy = true;
  core.Goto(core.position + dt, true);
  core.busy = false;
  if (core.killed) return;
  if (core.lost) {  // the target died: Render wrote nothing and ends it here, quietly
    Kill(core, false);
  } else if (core.completeRequested && !core.complete) {
    // The request was made while the tween was busy. That flag is now clear, so this call finishes
    // the tween instead of putting it off again.
    Complete(core);
  } else if (core.complete) {
    Kill(core, false);
  }
}

void TweenManager::Kill(detail::TweenCore& core, bool complete) {
  if (core.killed) return;
  if (core.parent) {
    Log::Warning("[Tween] a tween inside a sequence is killed with its sequence");
    return;
  }
  if (complete && core.loops >= 0) {
    Complete(core);  // completes, then kills
    return;
  }
  Unindex(core);
  // The tween reads as inactive from here on, which also turns a second Kill into a no-op. The
  // reference placed in dying_ keeps the core alive until Flush has finished with it.
  core.MarkKilled();
  ++stale_;
  dying_.push_back(core.shared_from_this());
  if (depth_ == 0) Flush();
}

bool TweenManager::Complete(detail::TweenCore& core) {
  if (core.killed || core.parent || core.loops < 0) return false;
  if (core.busy) {
    core.completeRequested = true;  // finished right after its own step returns
    return true;
  }
  ++depth_;
  // Any delay left is skipped, and Goto is sent straight to the end of the last loop; that end is
  // finite because endless tweens were turned away above.
  core.delayDone = true;
  core.busy = true;
  try {
    core.Goto(core.FullDuration(), true);
  } catch (const std::exception& e) {
    // A failure is logged but does not stop the kill below, so the tween is removed either way.
    Log::Error(std::string("[Tween] completing a tween failed: ") + e.what());
  }
  core.busy = false;
  if (!core.killed) Kill(core, false);
  --depth_;
  if (depth_ == 0) Flush();
  return true;
}

void TweenManager::Flush() {
  ++depth_;
  // FinishKill may run code that kills more tweens. Those land in the emptied dying_ and are
  // picked up by the next round, while the raised depth_ keeps Kill from starting a nested Flush.
  while (!dying_.empty()) {
    auto batch = std::move(dying_);
    dying_.clear();
    for (auto& core : batch) core->FinishKill();
  }
  --depth_;
}

void TweenManager::Compact() {
  if (depth_ > 0 || stale_ == 0) return;
  std::erase_if(roots_, [](const auto& c) { return c->killed || c->parent; });
  stale_ = 0;
}

std::vector<std::shared_ptr<detail::TweenCore>> TweenManager::Collect(const Object* target) const {
  // Returns owning copies, because killing a tween edits the index list it was found in, and its
  // callbacks may touch the list too.
  std::vector<std::shared_ptr<detail::TweenCore>> out;
  if (!target) return out;
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) return out;
  out.reserve(it->second.size());
  // An entry of an object that died may sit under an address that a new object now uses
  // until its next step removes it; the handle tells them apart.
  for (detail::TweenCore* core : it->second)
    if (!core->killed && core->target.get() == target) out.push_back(core->shared_from_this());
  return out;
}

int TweenManager::KillTarget(const Object* target, bool complete) {
  auto victims = Collect(target);
  // Holding depth_ up delays the closing callbacks until every victim has been handled.
  ++depth_;
  for (auto& core : victims) Kill(*core, complete);
  --depth_;
  if (depth_ == 0) Flush();
  return static_cast<int>(victims.size());
}

int TweenManager::CompleteTarget(const Object* target) {
  auto victims = Collect(target);
  int n = 0;
  ++depth_;
  // Counts only accepted requests: endless tweens give 0, while a busy one counts although it ends
  // after its own step.
  for (auto& core : victims) n += Complete(*core) ? 1 : 0;
  --depth_;
  if (depth_ == 0) Flush();
  return n;
}

int TweenManager::KillById(std::string_view id, bool complete) {
  std::vector<std::shared_ptr<detail::TweenCore>> victims;
  for (const auto& core : roots_)
    if (!core->killed && !core->parent && core->id() == id) victims.push_back(core);
  ++depth_;
  for (auto& core : victims) Kill(*core, complete);
  --depth_;
  if (depth_ == 0) Flush();
  return static_cast<int>(victims.size());
}

int TweenManager::KillAll(bool complete) {
  // The list is fixed before the first kill, so tweens that callbacks create during the loop
  // survive.
  std::vector<std::shared_ptr<detail::TweenCore>> victims;
  for (const auto& core : roots_)
    if (!core->killed && !core->parent) victims.push_back(core);
  ++depth_;
  for (auto& core : victims) Kill(*core, complete);
  --depth_;
  if (depth_ == 0) Flush();
  return static_cast<int>(victims.size());
}

int TweenManager::TweensOf(const Object* target) const { return static_cast<int>(Collect(target).size()); }

size_t TweenManager::activeCount() const {
  size_t n = 0;
  for (const auto& core : roots_) n += (!core->killed && !core->parent) ? 1 : 0;
  return n;
}

}  // namespace engine
