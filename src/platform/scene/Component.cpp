/*
 * Ties a component to its object and the running engine: enabling and its hooks, routines, and the
 * names used in logs. The live_ flag records whether OnEnable has been called without a matching
 * OnDisable, so the hooks stay paired.
 */
#include "platform/scene/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace engine {

Transform* Component::transform() const { return gameObject_ ? &gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
  static const std::string none;
  return gameObject_ ? gameObject_->name() : none;
}

bool Component::isActiveAndEnabled() const { return live_; }

uint32_t Component::NumberOfClass(const std::type_info& type) {
  static std::mutex lock;
  static std::unordered_map<std::type_index, uint32_t> numbers;
  const std::lock_guard<std::mutex> hold(lock);
  // Numbers start at 1 because 0 means not asked yet in classNumber_; emplace leaves a known
  // class's number unchanged.
  return numbers.emplace(type, static_cast<uint32_t>(numbers.size() + 1)).first->second;
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Without an active object only the flag changes, and no hook runs.
  if (!gameObject_ || isDestroying() || !gameObject_->activeInHierarchy()) return;
  Scene& scene = gameObject_->scene();
  if (on && !live_) {
    // Set before the hook, so an OnEnable that disables its own component still gets its
    // OnDisable.
    live_ = true;
    CallHookSafely(*this, "OnEnable", [](Component& c) { c.OnEnable(); });
    if (!started_) scene.QueueStart(this);
  } else if (!on && live_) {
    live_ = false;
    CallHookSafely(*this, "OnDisable", [](Component& c) { c.OnDisable(); });
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return Engine::Get().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) { Engine::Get().routines().Stop(handle); }

void Component::StopAllRoutines() {
  // Uses TryGet because cleanup may come when no engine is running; then there is nothing to stop.
  if (Engine* e = Engine::TryGet()) e->routines().StopAll(this);
}

std::string Component::TypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Keeps what follows the last "::", so "engine::SoundManager" becomes "SoundManager".
  if (const size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

}  // namespace engine
