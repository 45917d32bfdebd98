#include "platform/physics2d/PhysicsWorld2D.h"

#include <algorithm>

#include "platform/physics2d/Collider2D.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/physics2d/PointerInput2D.h"
#include "platform/physics2d/TriggerHandler2D.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace engine {
namespace {

enum class TriggerCall { Enter, Stay, Exit };

// Calls the handlers on `self`'s object, telling them about `other`.
void Notify(Collider2D& self, Collider2D& other, TriggerCall call) {
  GameObject* object = self.gameObject();
  if (!object) return;
  // Copy: a handler may add or remove components.
  const auto components = object->components();
  for (const auto& c : components) {
    if (!c->isActiveAndEnabled() || c->isDestroying()) continue;
    auto* handler = ComponentCast<TriggerHandler2D>(c.get());
    if (!handler) continue;
    switch (call) {
      case TriggerCall::Enter:
        CallHookSafely(*c, "OnTriggerEnter2D", [&](Component&) { handler->OnTriggerEnter2D(other); });
        break;
      case TriggerCall::Stay:
        CallHookSafely(*c, "OnTriggerStay2D", [&](Component&) { handler->OnTriggerStay2D(other); });
        break;
      case TriggerCall::Exit:
        CallHookSafely(*c, "OnTriggerExit2D", [&](Component&) { handler->OnTriggerExit2D(other); });
        break;
    }
  }
}

}  // namespace

// The exit of a contact, to each side that heard of its enter.
void PhysicsWorld2D::EndContact(const Contact& c) {
  if (c.enteredA && c.a && c.b) Notify(*c.a, *c.b, TriggerCall::Exit);
  if (c.enteredB && c.a && c.b) Notify(*c.b, *c.a, TriggerCall::Exit);
}

PhysicsWorld2D::PhysicsWorld2D(Engine& engine) : engine_(engine) {
  // Colliders can be pressed as soon as there are any.
  engine.Service<PointerInput2D>();
}

void PhysicsWorld2D::Register(Collider2D* collider) {
  if (collider && std::find(colliders_.begin(), colliders_.end(), collider) == colliders_.end())
    colliders_.push_back(collider);
}

void PhysicsWorld2D::Unregister(Collider2D* collider) {
  std::erase(colliders_, collider);
  std::vector<Contact> ended;
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (it->keyA == collider || it->keyB == collider) {
      ended.push_back(*it);
      it = contacts_.erase(it);
    } else {
      ++it;
    }
  }
  // While the engine tears the scene down nobody is left to care about contacts.
  if (engine_.shuttingDown()) return;
  for (const Contact& c : ended) EndContact(c);
}

PhysicsWorld2D::Contact* PhysicsWorld2D::FindContact(const Collider2D* a, const Collider2D* b) {
  for (Contact& c : contacts_)
    if ((c.keyA == a && c.keyB == b) || (c.keyA == b && c.keyB == a)) return &c;
  return nullptr;
}

std::vector<Collider2D*> PhysicsWorld2D::OverlapPointAll(Vector2 point) const {
  std::vector<Collider2D*> hits;
  for (Collider2D* c : colliders_)
    if (c->isActiveAndEnabled() && c->OverlapPoint(point)) hits.push_back(c);
  std::stable_sort(hits.begin(), hits.end(),
                   [](const Collider2D* x, const Collider2D* y) { return Physics2D::IsAbove(*x, *y); });
  return hits;
}

void PhysicsWorld2D::LateUpdate() {
  // 1. Which pairs overlap now (shapes computed once each).
  const std::vector<Collider2D*> live = colliders_;
  std::vector<detail::Shape2D> shapes;
  shapes.reserve(live.size());
  for (Collider2D* c : live) shapes.push_back(c->WorldShape());

  std::vector<Contact> now;
  for (size_t i = 0; i < live.size(); ++i)
    for (size_t j = i + 1; j < live.size(); ++j) {
      Collider2D* a = live[i];
      Collider2D* b = live[j];
      if (!a->isTrigger && !b->isTrigger) continue;
      if (a->gameObject() == b->gameObject()) continue;
      if (!detail::Overlaps(shapes[i], shapes[j])) continue;
      Contact c{a, b, a, b, false, false};
      if (const Contact* old = FindContact(a, b)) {
        c.enteredA = old->keyA == a ? old->enteredA : old->enteredB;
        c.enteredB = old->keyA == a ? old->enteredB : old->enteredA;
      }
      now.push_back(c);
    }

  // 2. Swap in the new set, then tell the handlers. They may disable or destroy colliders;
  // Unregister then drops those pairs from contacts_, so each pair is looked up again.
  std::vector<Contact> old = std::move(contacts_);
  contacts_ = now;
  for (const Contact& c : old) {
    bool still = false;
    for (const Contact& n : now)
      if ((n.keyA == c.keyA && n.keyB == c.keyB) || (n.keyA == c.keyB && n.keyB == c.keyA)) still = true;
    if (!still) EndContact(c);
  }
  for (const Contact& n : now) {
    Contact* current = FindContact(n.keyA, n.keyB);
    if (!current) continue;
    const Ref<Collider2D> a = current->a, b = current->b;
    const TriggerCall callA = current->enteredA ? TriggerCall::Stay : TriggerCall::Enter;
    current->enteredA = true;
    if (a && b) Notify(*a, *b, callA);
    // The first side may have ended the contact (its exit went out already): then no more.
    current = FindContact(n.keyA, n.keyB);
    if (!current) continue;
    const TriggerCall callB = current->enteredB ? TriggerCall::Stay : TriggerCall::Enter;
    current->enteredB = true;
    if (a && b) Notify(*b, *a, callB);
  }
}

}  // namespace engine
