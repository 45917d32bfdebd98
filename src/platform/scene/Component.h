#pragma once
// Behaviour attached to a GameObject. The engine calls the hooks below; each is optional.
//
// Order of calls for one component:
//   Awake        once, when the component first finds its object active in the hierarchy
//                (at AddComponent, or later when the object is activated)
//   OnEnable     each time it becomes active and enabled (right after Awake the first time)
//   Start        once, before its first Update, at the start of the next frame's update pass
//   Update       every frame while active and enabled; read time from the engine's Clock
//   LateUpdate   every frame after all Updates and after routines have resumed
//   OnDisable    each time it stops being active and enabled, and before OnDestroy
//   OnDestroy    once, at the end of the frame in which it (or its object) was destroyed,
//                only if Awake ran
// Application hooks reach every active and enabled component.
//
// A hook must not throw across this boundary on purpose: the engine catches what escapes,
// logs it as an error naming the object and the hook, and goes on with the next component.
// Routines stop when the object is deactivated or the component destroyed; disabling only the
// component (SetEnabled(false)) leaves them running, as the engine this game was designed for
// does.

#include <cstdint>
#include <string>
#include <typeinfo>

#include "platform/routine/Routine.h"
#include "platform/scene/Object.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;  // the object's name

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  // --- Routines hosted by this component ---
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // --- Lifecycle hooks ---
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}

  // Readable type name for logs ("SoundManager"); the registry of the prefab format sets it.
  virtual std::string TypeName() const;

  // A small number of the component's own class, the same for all its components, handed out
  // the first time it is asked (ComponentCast's tables are indexed by it).
  uint32_t classNumber() const {
    if (classNumber_ == 0) classNumber_ = NumberOfClass(typeid(*this));
    return classNumber_;
  }

 private:
  friend class GameObject;
  friend class Scene;
  friend class RoutineScheduler;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // OnEnable has run and OnDisable has not
  int routineCount_ = 0;
  size_t sceneIndex_ = 0;
  mutable uint32_t classNumber_ = 0;  // 0: not asked yet
  static uint32_t NumberOfClass(const std::type_info& type);
};

}  // namespace engine
