#pragma once
// The lazily created singleton for components that must outlive a scene change: like
// LazySingleton<T>, and a newly created instance is marked DontDestroyOnLoad. Once the
// registered instance has been destroyed (the game is quitting), `singletonDestroyed` is set
// and Instance() refuses with a warning and returns nullptr, so nothing is made again while
// the game goes down. A new Engine clears the slot and the flag.
//
// A component woken while an instance is registered, or after the flag was set, destroys
// itself (the component only). A T that overrides Awake or OnDestroy must call the base first.

#include <memory>

#include "core/LazySingleton.h"
#include "platform/log/Log.h"

namespace lumora {

template <class T>
class PersistentLazySingleton : public engine::Component {
 public:
  // The registered instance, created on first use; nullptr once it was destroyed.
  static T* Instance() {
    EnsureResetHook();
    if (T* live = instance.get()) return live;  // never set together with singletonDestroyed
    engine::Engine* running = engine::Engine::TryGet();
    if (singletonDestroyed || !running || running->shuttingDown()) {
      engine::Log::Warning("[Singleton] Singleton was already destroyed by quiting game. Returning null");
      return nullptr;
    }
    engine::GameObject* object = engine::GameObject::Create(detail::SingletonObjectName(typeid(T)));
    object->DontDestroyOnLoad();
    T* made = object->AddComponent<T>();
    if (!instance && !made->isDestroying()) instance = made;  // Awake did not register it
    return instance.get();
  }
  static T* TryGetInstance() { return instance.get(); }
  static bool IsSingletonDestroyed() { return singletonDestroyed; }

  void Awake() override {
    EnsureResetHook();
    T* self = static_cast<T*>(this);
    if (!instance && !singletonDestroyed)
      instance = self;
    else if (instance.get() != self)
      engine::GameObject::Destroy(this);
  }
  void OnDestroy() override {
    if (instance.get() != static_cast<T*>(this)) return;
    singletonDestroyed = true;
    instance.reset();
  }

 protected:
  static inline engine::Ref<T> instance;
  static inline bool singletonDestroyed = false;

 private:
  static void EnsureResetHook() {
    static const bool added = [] {
      engine::Engine::AddCreatedHook([](engine::Engine&) {
        instance.reset();
        singletonDestroyed = false;
      });
      return true;
    }();
    (void)added;
  }
};

}  // namespace lumora
