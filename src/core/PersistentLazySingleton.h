#pragma once
// The lazily created singleton for components that must outlive a scene change: like
// LazySingleton<T>, and a newly created instance is marked DontDestroyOnLoad. Once the
// registered instance has been destroyed (the game is quitting), `singletonDestroyed` is set
// and Instance() refuses with a warning and returns nullptr, so nothing is made again while
// the game goes down. Slot and flag are class-wide state of the running engine
// (PersistentLazySingletonState<T>), so a new Engine starts with both cleared.
//
// A component woken while an instance is registered, or after the flag was set, destroys
// itself (the component only). A T that overrides Awake or OnDestroy must call the base first.

#include <memory>

#include "core/LazySingleton.h"
#include "platform/log/Log.h"

namespace lumora {

// The class-wide state of PersistentLazySingleton<T>, one per T and run.
template <class T>
struct PersistentLazySingletonState {
  engine::Ref<T> instance;
  bool singletonDestroyed = false;
};

template <class T>
class PersistentLazySingleton : public engine::Component {
 public:
  // The registered instance, created on first use; nullptr once it was destroyed.
  static T* Instance() {
    PersistentLazySingletonState<T>& s = SingletonState();
    if (T* live = s.instance.get()) return live;  // never set together with singletonDestroyed
    engine::Engine* running = engine::Engine::TryGet();
    if (s.singletonDestroyed || !running || running->shuttingDown()) {
      engine::Log::Warning("[Singleton] Singleton was already destroyed by quiting game. Returning null");
      return nullptr;
    }
    engine::GameObject* object = engine::GameObject::Create(detail::SingletonObjectName(typeid(T)));
    object->DontDestroyOnLoad();
    T* made = object->AddComponent<T>();
    if (!s.instance && !made->isDestroying()) s.instance = made;  // Awake did not register it
    return s.instance.get();
  }
  static T* TryGetInstance() { return SingletonState().instance.get(); }
  static bool IsSingletonDestroyed() { return SingletonState().singletonDestroyed; }

  void Awake() override {
    PersistentLazySingletonState<T>& s = SingletonState();
    T* self = static_cast<T*>(this);
    if (!s.instance && !s.singletonDestroyed)
      s.instance = self;
    else if (s.instance.get() != self)
      engine::GameObject::Destroy(this);
  }
  void OnDestroy() override {
    PersistentLazySingletonState<T>& s = SingletonState();
    if (s.instance.get() != static_cast<T*>(this)) return;
    s.singletonDestroyed = true;
    s.instance.reset();
  }

 protected:
  static PersistentLazySingletonState<T>& SingletonState() {
    return engine::ClassState<PersistentLazySingletonState<T>>();
  }
};

}  // namespace lumora
