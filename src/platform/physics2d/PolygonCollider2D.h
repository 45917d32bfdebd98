#pragma once
// An outline of `points` (local units, moved by `offset`), convex or not, either winding.
// Fewer than three points make no shape: the collider is then never hit and says so once.

#include <vector>

#include "platform/physics2d/Collider2D.h"

namespace engine {

class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vector2> points;

  detail::Shape2D WorldShape() const override;

 private:
  mutable bool warned_ = false;
};

}  // namespace engine
