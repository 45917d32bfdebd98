#pragma once
// A rectangle of `size` centred on `offset`, in the object's local units; rotation and
// (non-uniform) scale of the Transform chain turn it in the world.

#include "platform/physics2d/Collider2D.h"

namespace engine {

class BoxCollider2D : public Collider2D {
 public:
  Vector2 size{1, 1};

  detail::Shape2D WorldShape() const override;
};

}  // namespace engine
