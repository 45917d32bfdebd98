#include "platform/scene/Engine.h"

#include <atomic>
#include <cassert>
#include <stdexcept>

#include "platform/log/Log.h"

namespace engine {
namespace {
Engine* g_current = nullptr;

std::vector<std::function<void(Engine&)>>& CreatedHooks() {
  static std::vector<std::function<void(Engine&)>> hooks;
  return hooks;
}
}  // namespace

void MainThreadQueue::Post(std::function<void()> action) {
  if (!action) return;
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(action));
}

void MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  for (auto& action : batch) {
    try {
      action();
    } catch (const std::exception& e) {
      Log::Error(std::string("[MainThread] queued action failed: ") + e.what());
    }
  }
}

size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

namespace detail {
size_t NextStateSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

void StateStore::Clear() {
  while (!order_.empty()) {
    auto entry = std::move(order_.back());
    order_.pop_back();
    slots_[entry.first] = nullptr;
    entry.second.reset();
  }
}

StateStore& DetachedStates() {
  // Never destroyed: class-level statics made before its first use (a `static inline`
  // notification) reach it from their destructors at exit, after a function-local store would
  // already be gone.
  static StateStore& store = *new StateStore;
  return store;
}
}  // namespace detail

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  // What was kept while no engine ran belongs to no run of this one.
  detail::DetachedStates().Clear();
  routines_ = std::make_unique<RoutineScheduler>(clock_);
  scene_ = std::make_unique<Scene>(*this);
  previous_ = g_current;
  g_current = this;
  // Index loop: a hook may add another one.
  for (size_t i = 0; i < CreatedHooks().size(); ++i) CreatedHooks()[i](*this);
}

Engine::~Engine() {
  shuttingDown_ = true;
  // Objects first (their OnDestroy and OnDisable may still use class-wide state and
  // subsystems), then the class-wide state structs, then subsystems newest first.
  scene_.reset();
  routines_->StopEverything();
  states_.Clear();
  while (!services_.empty()) services_.pop_back();
  routines_.reset();
  if (g_current == this) g_current = previous_;
}

Engine& Engine::Get() {
  if (!g_current) throw std::logic_error("no engine is running");
  return *g_current;
}

Engine* Engine::TryGet() { return g_current; }

void Engine::AddCreatedHook(std::function<void(Engine&)> hook) {
  if (hook) CreatedHooks().push_back(std::move(hook));
}

template <class Fn>
void Engine::ForEachService(Fn&& fn) {
  // Index loop: a subsystem may create another one while it runs.
  for (size_t i = 0; i < services_.size(); ++i) {
    try {
      fn(*services_[i].service);
    } catch (const std::exception& e) {
      Log::Error(std::string("[Engine] subsystem failed: ") + e.what());
    }
  }
}

void Engine::Step(double realDelta) {
  clock_.BeginFrame(realDelta);
  ForEachService([](Subsystem& s) { s.BeginFrame(); });
  mainThread_.Drain();
  ForEachService([](Subsystem& s) { s.EarlyUpdate(); });
  scene_->RunStarts();
  scene_->RunUpdates();
  ForEachService([](Subsystem& s) { s.Update(); });
  routines_->ResumeAfterUpdate();
  scene_->RunLateUpdates();
  ForEachService([](Subsystem& s) { s.LateUpdate(); });
  scene_->FlushDestroyed();
  ForEachService([](Subsystem& s) { s.Render(); });
  routines_->ResumeEndOfFrame();
  scene_->FlushDestroyed();
}

void Engine::Advance(int frames, double dt) {
  for (int i = 0; i < frames; ++i) Step(dt);
}

void Engine::ApplicationPause(bool paused) {
  scene_->BroadcastApplicationPause(paused);
  ForEachService([paused](Subsystem& s) { s.OnApplicationPause(paused); });
}

void Engine::ApplicationFocus(bool focused) {
  scene_->BroadcastApplicationFocus(focused);
  ForEachService([focused](Subsystem& s) { s.OnApplicationFocus(focused); });
}

void Engine::ApplicationQuit() {
  scene_->BroadcastApplicationQuit();
  ForEachService([](Subsystem& s) { s.OnApplicationQuit(); });
}

}  // namespace engine
