/*
 * Builds the world outline of a polygon collider from its local points, or an empty shape without
 * a transform or with fewer than three points.
 */
#include "platform/physics2d/PolygonCollider2D.h"

#include <string>

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"

namespace engine {

detail::Shape2D PolygonCollider2D::WorldShape() const {
  const Transform* t = transform();
  if (!t) return {};
  if (points.size() < 3) {
    if (!warned_) {
      warned_ = true;
      Log::Warning("[PolygonCollider2D] '" + t->Path() + "' has " + std::to_string(points.size()) +
                   " points; an outline needs at least 3, so nothing can touch it");
    }
    return {};
  }
  std::vector<Vector2> world;
  world.reserve(points.size());
  // The offset is added in local space, so the object's transform acts on it too.
  for (Vector2 p : points) world.push_back(t->TransformPoint(Vector3(p + offset)).xy());
  return detail::Shape2D::Polygon(std::move(world));
}

}  // namespace engine
