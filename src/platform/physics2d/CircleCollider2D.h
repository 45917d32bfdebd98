#pragma once
// A circle of `radius` around `offset`. Like the engine this game was designed for, the world
// radius follows the larger of the object's two world scales, so a circle stays a circle.

#include "platform/physics2d/Collider2D.h"

namespace engine {

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;

  detail::Shape2D WorldShape() const override;
};

}  // namespace engine
