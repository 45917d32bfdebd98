#pragma once
// Base of a scene component that exists once and is created on first use:
//
//   class TimerManager : public LazySingleton<TimerManager> { ... };
//   TimerManager::Instance().DoSomething();
//
// The first component of type T to wake registers itself in the class-wide `instance` slot; a
// later one destroys itself (the component only, its object stays). When the registered one is
// destroyed the slot is cleared, and the next Instance() makes a new object named after the
// type ("TimerManager") carrying a fresh T. A T that overrides Awake or OnDestroy must call
// LazySingleton<T>::Awake() / OnDestroy() first.
//
// The slot is a weak handle, so it never dangles. It lives in the running engine's class-wide
// state (LazySingletonState<T>), so every new Engine starts with it empty.
// While an engine is shutting down (or when none runs) nothing may be added to the scene:
// Instance() then hands out a stand-in T that lives outside any scene (a part removing its
// handlers in OnDisable at shutdown talks to that one); it is dropped with the next engine.

#include <memory>
#include <string>
#include <typeinfo>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace lumora {

namespace detail {
// "lumora::EventDispatcher" -> "EventDispatcher": the name of a singleton's own object.
std::string SingletonObjectName(const std::type_info& type);
}  // namespace detail

// The class-wide state of LazySingleton<T>, one per T and run.
template <class T>
struct LazySingletonState {
  engine::Ref<T> instance;
  std::shared_ptr<T> standIn;  // served while no scene can take a new object
};

template <class T>
class LazySingleton : public engine::Component {
 public:
  // The registered instance, created on first use (see above).
  static T& Instance() {
    LazySingletonState<T>& s = SingletonState();
    if (T* live = s.instance.get()) return *live;
    engine::Engine* running = engine::Engine::TryGet();
    if (!running || running->shuttingDown()) {
      if (!s.standIn) s.standIn = std::make_shared<T>();
      return *s.standIn;
    }
    engine::GameObject* object = engine::GameObject::Create(detail::SingletonObjectName(typeid(T)));
    T* made = object->AddComponent<T>();
    if (!s.instance) s.instance = made;  // Awake did not register it (a failing Awake, say)
    return *s.instance.get();
  }
  // The registered instance without creating one; nullptr when there is none.
  static T* TryGetInstance() { return SingletonState().instance.get(); }

  void Awake() override {
    LazySingletonState<T>& s = SingletonState();
    T* self = static_cast<T*>(this);
    if (!s.instance)
      s.instance = self;
    else if (s.instance.get() != self)
      engine::GameObject::Destroy(this);
  }
  void OnDestroy() override {
    LazySingletonState<T>& s = SingletonState();
    if (s.instance.get() == static_cast<T*>(this)) s.instance.reset();
  }

 protected:
  static LazySingletonState<T>& SingletonState() { return engine::ClassState<LazySingletonState<T>>(); }
};

}  // namespace lumora
