/*
 * Turns activation changes into component hooks and forwards creation, lookup and destruction to
 * the scene. A component passes through Awake, then OnEnable, then a queued Start, and the
 * awoken_, live_ and started_ flags record how far it got. Attach takes a new component through
 * these steps when its object is active; otherwise PropagateActivation does so once the object
 * becomes active. Hooks may change the hierarchy, so both test the state again after each call.
 */
#include "platform/scene/GameObject.h"

#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return Engine::Get().scene().CreateObject(std::move(name), parent);
}

GameObject* GameObject::Find(std::string_view name) { return Engine::Get().scene().Find(name); }

void GameObject::Destroy(GameObject* object) {
  if (object) object->scene().Destroy(object);
}

void GameObject::Destroy(Component* component) {
  if (component && component->gameObject()) component->gameObject()->scene().Destroy(component);
}

void GameObject::Destroy(GameObject* object, float seconds) {
  if (!object) return;
  if (seconds <= 0) object->scene().Destroy(object);
  else object->scene().DestroyAfter(object, seconds);
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject()->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Hooks depend on the state in the hierarchy, not on this flag alone. Under an inactive parent,
  // was and now are both false, so only the flag changes.
  const bool was = activeInHierarchy();
  activeSelf_ = active;
  const bool now = activeInHierarchy();
  if (was != now && !isDestroying()) PropagateActivation(now);
}

Component* GameObject::AddComponent(std::shared_ptr<Component> component) {
  Component* raw = component.get();
  if (raw) Attach(std::move(component));
  return raw;
}

void GameObject::Attach(std::shared_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  scene_->Register(raw);
  if (!activeInHierarchy() || isDestroying()) return;
  // Set before the call, so that an Awake which toggles its own object doesn't get a second Awake
  // from PropagateActivation.
  raw->awoken_ = true;
  CallHookSafely(*raw, "Awake", [](Component& x) { x.Awake(); });
  // Awake may have disabled, deactivated or destroyed the component, or already brought it live by
  // toggling the object.
  if (raw->enabled_ && activeInHierarchy() && !raw->live_ && !raw->isDestroying()) {
    raw->live_ = true;
    CallHookSafely(*raw, "OnEnable", [](Component& x) { x.OnEnable(); });
    scene_->QueueStart(raw);
  }
}

void GameObject::PropagateActivation(bool nowActive) {
  // Index loops: a hook may add components or children while we walk.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->isDestroying()) continue;
    if (nowActive) {
      if (!activeInHierarchy()) return;  // a hook deactivated us again
      if (!c->awoken_) {
        c->awoken_ = true;
        CallHookSafely(*c, "Awake", [](Component& x) { x.Awake(); });
      }
      if (c->enabled_ && !c->live_ && activeInHierarchy()) {
        c->live_ = true;
        CallHookSafely(*c, "OnEnable", [](Component& x) { x.OnEnable(); });
        // Start runs once in a component's life, so a later reactivation gives OnEnable alone.
        if (!c->started_) scene_->QueueStart(c);
      }
    } else {
      if (c->live_) {
        c->live_ = false;
        CallHookSafely(*c, "OnDisable", [](Component& x) { x.OnDisable(); });
      }
      c->StopAllRoutines();
    }
  }
  for (size_t i = 0; i < transform_.children_.size(); ++i) {
    GameObject* child = transform_.children_[i]->gameObject();
    // A child switched off by its own flag was already down and stays down, so its subtree is
    // skipped.
    if (child->activeSelf_) child->PropagateActivation(nowActive);
  }
}

}  // namespace engine
