#pragma once
// The engine's tween runner: a Subsystem that steps every root tween once per frame in its
// Update hook (after the components' Update, before routines resume, so a routine awaiting a
// tween that ended this frame goes on in the same frame). Game code makes tweens through
// Tweens.h and controls them through Tween handles; the manager owns them.
//
// Kill and complete by target use an index from target to its root tweens, not a scan. The
// random numbers of shakes come from the manager's own generator, reseeded with
// SetRandomSeed, so a run (and a test) is reproducible.

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/tween/Tween.h"

namespace engine {

class TweenManager : public Subsystem {
 public:
  explicit TweenManager(Engine& engine);
  ~TweenManager() override;
  // The manager of the running engine (created on first use).
  static TweenManager& Get();

  // Steps every root tween by this frame's game or real time.
  void Update() override;

  // --- Control (return how many tweens they reached) ---
  // Kills the root tweens whose target is `target`; with `complete` each is first sent to its end.
  int KillTarget(const Object* target, bool complete = false);
  // Sends the target's root tweens to their end (endless ones are left alone).
  int CompleteTarget(const Object* target);
  // By id: a scan, ids are rare.
  int KillById(std::string_view id, bool complete = false);
  int KillAll(bool complete = false);

  // --- Queries ---
  int TweensOf(const Object* target) const;  // active root tweens on `target`
  size_t activeCount() const;                // active root tweens

  // --- Randomness of shakes ---
  void SetRandomSeed(uint64_t seed);
  float RandomRange(float lo, float hi);  // uniform in [lo, hi)

  // --- Used by the makers and the handles ---
  // Takes a freshly built core into play (first step next frame).
  Tween Add(std::shared_ptr<detail::TweenCore> core, Object* target);
  void Kill(detail::TweenCore& core, bool complete);
  bool Complete(detail::TweenCore& core);
  void Retarget(detail::TweenCore& core, Object* target);
  // Hands a root tween over to a sequence.
  void Nest(detail::TweenCore& core);

 private:
  void Step(detail::TweenCore& core, double dt);
  void Index(detail::TweenCore& core);
  void Unindex(detail::TweenCore& core);
  void Flush();
  void Compact();
  std::vector<std::shared_ptr<detail::TweenCore>> Collect(const Object* target) const;

  Engine& engine_;
  std::vector<std::shared_ptr<detail::TweenCore>> roots_;
  std::unordered_map<const Object*, std::vector<detail::TweenCore*>> byTarget_;
  std::vector<std::shared_ptr<detail::TweenCore>> dying_;  // killed, OnKill not yet run
  size_t stale_ = 0;                                       // killed or nested entries in roots_
  int depth_ = 0;                                          // > 0 while tweens are being stepped or callbacks run
  uint64_t rng_ = 0;
};

}  // namespace engine
