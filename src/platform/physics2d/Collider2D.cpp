/*
 * Answers collider queries by asking the derived class for a fresh world shape and handing it to
 * the geometry tests. Enabling and disabling add and remove the collider from the physics world.
 */
#include "platform/physics2d/Collider2D.h"

#include <atomic>

#include "platform/physics2d/PhysicsWorld2D.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace engine {

static uint64_t NextColliderSerial() {
  // Atomic, so colliders constructed on different threads still get distinct serials.
  static std::atomic<uint64_t> next{1};
  return next++;
}

Collider2D::Collider2D() : serial_(NextColliderSerial()) {}

const std::string& Collider2D::tag() const {
  // Static so that the returned reference stays valid when there is no game object.
  static const std::string none;
  return gameObject() ? gameObject()->tag() : none;
}

bool Collider2D::CompareTag(std::string_view t) const { return gameObject() && gameObject()->CompareTag(t); }

Bounds2D Collider2D::bounds() const {
  const detail::Shape2D shape = WorldShape();
  if (shape.kind == detail::Shape2D::Kind::None) {
    // Without a shape, the bounds shrink to a point at the object's position, or at the origin
    // without a transform.
    const Vector2 p = transform() ? transform()->position().xy() : Vector2{};
    return {p, p};
  }
  return shape.bounds;
}

bool Collider2D::OverlapPoint(Vector2 world) const { return detail::Contains(WorldShape(), world); }

bool Collider2D::Overlaps(const Collider2D& other) const { return detail::Overlaps(WorldShape(), other.WorldShape()); }

void Collider2D::OnEnable() { Engine::Get().Service<PhysicsWorld2D>().Register(this); }

void Collider2D::OnDisable() {
  // FindService may return null, in which case there is no world to unregister from.
  if (auto* world = Engine::Get().FindService<PhysicsWorld2D>()) world->Unregister(this);
}

}  // namespace engine
