/*
 * Builds the world circle, moving its centre through the full transform but scaling its radius by
 * one number.
 */
#include "platform/physics2d/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Transform.h"

namespace engine {

detail::Shape2D CircleCollider2D::WorldShape() const {
  const Transform* t = transform();
  if (!t) return {};
  const Vector3 s = t->lossyScale();
  // Mirroring must not shrink the radius: scales 2 and -3 give 3, so radius 0.5 becomes 1.5.
  const float scale = std::max(std::fabs(s.x), std::fabs(s.y));
  return detail::Shape2D::Circle(t->TransformPoint(Vector3(offset)).xy(), std::fabs(radius) * scale);
}

}  // namespace engine
