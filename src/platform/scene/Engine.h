#pragma once
// One running engine: its clock, scene, routines, main-thread queue and the facilities
// (subsystems) that other engine folders attach to it. A test creates one Engine and steps it;
// the window and the headless runner do the same with their own clocks.
//
// Frame order (Step):
//   clock advances  -> main-thread queue drains -> subsystems EarlyUpdate (input)
//   -> component Start / Update -> subsystems Update (tweens, audio) -> routines resume
//   -> component LateUpdate -> subsystems LateUpdate -> destroyed objects released
//   -> subsystems Render -> end-of-frame routines -> destroyed objects released

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

#include "platform/routine/RoutineScheduler.h"
#include "platform/scene/ClassState.h"
#include "platform/scene/Scene.h"
#include "platform/time/Clock.h"

namespace engine {

class Engine;

// A facility with per-frame work. Subsystems are created on first use (Engine::Service<T>) and
// destroyed with the engine, after every scene object.
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  // At the very start of a frame, before what other threads queued for the main thread runs:
  // a subsystem whose threads must have answered by now (a deterministic run) waits for them here.
  virtual void BeginFrame() {}
  virtual void EarlyUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void Render() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
};

// Actions queued from any thread, run on the main thread at the start of the next frame.
class MainThreadQueue {
 public:
  void Post(std::function<void()> action);
  void Drain();  // main thread only
  size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

struct EngineConfig {
  std::filesystem::path assetsDir = "assets";
  std::filesystem::path dataDir = "data";
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process (the last one constructed and still alive).
  static Engine& Get();
  static Engine* TryGet();

  // Runs `hook` at the end of every later Engine construction, in the order added (component
  // registries add their factories here). Main thread only.
  static void AddCreatedHook(std::function<void(Engine&)> hook);
  // True from the start of the destructor: objects are being released and no new ones may be
  // created in the scene.
  bool shuttingDown() const { return shuttingDown_; }

  Clock& clock() { return clock_; }
  Scene& scene() { return *scene_; }
  RoutineScheduler& routines() { return *routines_; }
  MainThreadQueue& mainThread() { return mainThread_; }
  const EngineConfig& config() const { return config_; }

  // The subsystem of type T, created on first use with T(Engine&).
  template <class T>
  T& Service() {
    if (T* found = FindService<T>()) return *found;
    auto made = std::make_unique<T>(*this);
    T* raw = made.get();
    services_.push_back({std::type_index(typeid(T)), std::move(made)});
    return *raw;
  }
  template <class T>
  T* FindService() const {
    for (const auto& s : services_)
      if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.service.get());
    return nullptr;
  }

  // The class-wide state struct T of this run (see ClassState.h), made on first use.
  template <class T>
  T& State() {
    return states_.Get<T>();
  }
  // The class-wide state struct T of this run if it was made; never makes one.
  template <class T>
  T* FindState() const {
    return states_.Find<T>();
  }

  // One whole frame that took `realDelta` seconds of real time.
  void Step(double realDelta);
  // Convenience for tests: `frames` frames of `dt` seconds each.
  void Advance(int frames, double dt = 1.0 / 60.0);

  void ApplicationPause(bool paused);
  void ApplicationFocus(bool focused);
  void ApplicationQuit();
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

 private:
  template <class Fn>
  void ForEachService(Fn&& fn);

  EngineConfig config_;
  Clock clock_;
  MainThreadQueue mainThread_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<Scene> scene_;
  struct Entry {
    std::type_index type;
    std::unique_ptr<Subsystem> service;
  };
  std::vector<Entry> services_;
  detail::StateStore states_;
  Engine* previous_ = nullptr;
  bool quitRequested_ = false;
  bool shuttingDown_ = false;
};

template <class T>
T& ClassState() {
  if (Engine* running = Engine::TryGet()) return running->State<T>();
  return detail::DetachedStates().Get<T>();
}

template <class T>
T* FindClassState() {
  if (Engine* running = Engine::TryGet()) return running->FindState<T>();
  return detail::DetachedStates().Find<T>();
}

}  // namespace engine
