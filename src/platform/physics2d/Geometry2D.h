#pragma once
// Shape tests behind the colliders: a collider's world shape is either a circle or a polygon
// (a box is a four-point polygon once rotated and scaled). Polygons may be concave; the tests
// work on edges and containment, so no convex decomposition is needed.

#include <vector>

#include "platform/math/Math.h"
#include "platform/physics2d/Bounds2D.h"

namespace engine::detail {

struct Shape2D {
  enum class Kind { None, Circle, Polygon };
  Kind kind = Kind::None;
  Vector2 center{};             // circle
  float radius = 0;             // circle
  std::vector<Vector2> points;  // polygon, world units, either winding
  Bounds2D bounds{};

  static Shape2D Circle(Vector2 center, float radius);
  static Shape2D Polygon(std::vector<Vector2> points);  // fewer than 3 points: Kind::None
};

// Even-odd rule; points on an edge count as inside.
bool PolygonContains(const std::vector<Vector2>& polygon, Vector2 p);
float DistanceToSegment(Vector2 p, Vector2 a, Vector2 b);
bool SegmentsIntersect(Vector2 a, Vector2 b, Vector2 c, Vector2 d);

bool Contains(const Shape2D& shape, Vector2 p);
bool Overlaps(const Shape2D& a, const Shape2D& b);

}  // namespace engine::detail
