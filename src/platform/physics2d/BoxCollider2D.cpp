/*
 * Builds the box's world polygon by transforming its four local corners one by one, so rotation
 * and uneven scale carry through.
 */
#include "platform/physics2d/BoxCollider2D.h"

#include <cmath>

#include "platform/scene/Transform.h"

namespace engine {

detail::Shape2D BoxCollider2D::WorldShape() const {
  const Transform* t = transform();
  if (!t) return {};
  // A negative size gives the same box as a positive one: size (2,1) and (-2,1) both have half
  // extents (1,0.5).
  const Vector2 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
  const Vector2 local[4] = {{offset.x - h.x, offset.y - h.y},
                            {offset.x + h.x, offset.y - h.y},
                            {offset.x + h.x, offset.y + h.y},
                            {offset.x - h.x, offset.y + h.y}};
  std::vector<Vector2> world;
  world.reserve(4);
  for (Vector2 p : local) world.push_back(t->TransformPoint(Vector3(p)).xy());
  return detail::Shape2D::Polygon(std::move(world));
}

}  // namespace engine
