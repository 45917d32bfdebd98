#pragma once
// The per-engine set of live 2D colliders and their trigger contacts (see TriggerHandler2D.h
// for when the callbacks run). Colliders register themselves while active and enabled; game
// code asks through Physics2D rather than here.

#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Object.h"

namespace engine {

class Collider2D;

class PhysicsWorld2D : public Subsystem {
 public:
  explicit PhysicsWorld2D(Engine& engine);

  void Register(Collider2D* collider);
  void Unregister(Collider2D* collider);  // ends its entered contacts with OnTriggerExit2D
  const std::vector<Collider2D*>& colliders() const { return colliders_; }  // registration order

  // Colliders that hold the world point, topmost first (see Physics2D::OverlapPointAll).
  std::vector<Collider2D*> OverlapPointAll(Vector2 point) const;
  size_t contactCount() const { return contacts_.size(); }

  // Runs the contact pass.
  void LateUpdate() override;

 private:
  struct Contact {
    Ref<Collider2D> a, b;
    const Collider2D* keyA;  // identity of the pair, valid while the colliders are registered
    const Collider2D* keyB;
    bool enteredA = false;  // a was told of the enter (so it gets the exit)
    bool enteredB = false;
  };
  Contact* FindContact(const Collider2D* a, const Collider2D* b);
  static void EndContact(const Contact& c);

  Engine& engine_;
  std::vector<Collider2D*> colliders_;
  std::vector<Contact> contacts_;
};

}  // namespace engine
