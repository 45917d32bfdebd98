#pragma once
// Base of the 2D colliders. A collider lives in world space through its object's Transform
// (position, rotation and scale of the whole parent chain). While active and enabled it is
// registered with the physics world: point queries find it, the pointer can press it, and as
// a trigger it reports contacts.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/math/Math.h"
#include "platform/physics2d/Bounds2D.h"
#include "platform/physics2d/Geometry2D.h"
#include "platform/scene/Component.h"

namespace engine {

class Collider2D : public Component {
 public:
  Collider2D();

  // --- Settings ---
  bool isTrigger = false;  // reports OnTriggerEnter2D/Stay/Exit instead of blocking
  Vector2 offset{};        // shape centre in the object's local units

  // --- Queries ---
  const std::string& tag() const;  // the object's tag ("Hint", "Wall", "Line" ...)
  bool CompareTag(std::string_view tag) const;
  Bounds2D bounds() const;                 // world-space box around the shape
  bool OverlapPoint(Vector2 world) const;  // the world point lies on or inside the shape
  bool Overlaps(const Collider2D& other) const;

  // The shape in world units, recomputed from the Transform on every call.
  virtual detail::Shape2D WorldShape() const = 0;
  // Creation order across every collider of the process; later colliders win ties on top.
  uint64_t creationSerial() const { return serial_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  uint64_t serial_;
};

}  // namespace engine
