/*
 * Builds circle and polygon shapes with their bounding boxes and tests them for containment and
 * overlap. Overlaps rejects by kind and box first, then picks a test for the pair of kinds; the
 * polygon tests all rest on edge distances, edge crossings and point containment. Touching counts
 * as overlapping throughout.
 */
#include "platform/physics2d/Geometry2D.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

Shape2D Shape2D::Circle(Vector2 center, float radius) {
  Shape2D s;
  s.kind = Kind::Circle;
  s.center = center;
  s.radius = std::fabs(radius);
  s.bounds = {{center.x - s.radius, center.y - s.radius}, {center.x + s.radius, center.y + s.radius}};
  return s;
}

Shape2D Shape2D::Polygon(std::vector<Vector2> points) {
  Shape2D s;
  if (points.size() < 3) return s;
  s.kind = Kind::Polygon;
  // Seeded with a real point, because a default box would make the bounds include the origin.
  s.bounds = {points[0], points[0]};
  for (Vector2 p : points) s.bounds.Encapsulate(p);
  s.points = std::move(points);
  return s;
}

static float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

float DistanceToSegment(Vector2 p, Vector2 a, Vector2 b) {
  const Vector2 ab = b - a;
  const float len2 = Vector2::Dot(ab, ab);
  // t is the nearest position along the segment, held to its ends. For p = (5,3) and the segment
  // (0,0) to (4,0) it is 20 / 16, clamped to 1, so the distance is measured to (4,0). A
  // zero-length segment uses a.
  const float t = len2 > 0 ? std::clamp(Vector2::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return Vector2::Distance(p, a + ab * t);
}

bool PolygonContains(const std::vector<Vector2>& polygon, Vector2 p) {
  const size_t n = polygon.size();
  if (n < 3) return false;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vector2 a = polygon[i];
    const Vector2 b = polygon[j];
    if (DistanceToSegment(p, a, b) <= 1e-5f) return true;  // on the outline
    // Counts edges crossed by a ray going right from p. Comparing with > on both ends counts a
    // shared vertex once and skips horizontal edges, so the division below never has a zero
    // divisor. In the square (0,0) to (2,2), point (1,1) crosses only the edge at x = 2 and is
    // inside.
    if ((a.y > p.y) != (b.y > p.y)) {
      const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

// The cross products tell on which side of one segment's line the other's ends lie; opposite signs
// for both pairs mean a proper crossing. A zero falls through to the distance checks below.
bool SegmentsIntersect(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
  const float d1 = Cross(d - c, a - c);
  const float d2 = Cross(d - c, b - c);
  const float d3 = Cross(b - a, c - a);
  const float d4 = Cross(b - a, d - a);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  // Touching or collinear: an end point lies on the other segment.
  constexpr float eps = 1e-6f;
  return DistanceToSegment(a, c, d) <= eps || DistanceToSegment(b, c, d) <= eps || DistanceToSegment(c, a, b) <= eps ||
         DistanceToSegment(d, a, b) <= eps;
}

bool Contains(const Shape2D& shape, Vector2 p) {
  switch (shape.kind) {
    case Shape2D::Kind::Circle:
      return Vector2::Distance(p, shape.center) <= shape.radius;
    case Shape2D::Kind::Polygon:
      // The box is a cheap first test, and the outline tolerance does not reach beyond it.
      return shape.bounds.Contains(p) && PolygonContains(shape.points, p);
    case Shape2D::Kind::None:
      break;
  }
  return false;
}

// The centre test catches a circle wholly inside the polygon, which may be farther than its radius
// from every edge.
static bool PolygonCircle(const Shape2D& poly, const Shape2D& circle) {
  if (PolygonContains(poly.points, circle.center)) return true;
  const size_t n = poly.points.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++)
    if (DistanceToSegment(circle.center, poly.points[j], poly.points[i]) <= circle.radius) return true;
  return false;
}

// Needs at least one point in each polygon, which Shape2D::Polygon ensures. One vertex of each
// settles containment, since without a crossing the rest lie on the same side.
static bool PolygonPolygon(const Shape2D& a, const Shape2D& b) {
  const size_t n = a.points.size(), m = b.points.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++)
    for (size_t k = 0, l = m - 1; k < m; l = k++)
      if (SegmentsIntersect(a.points[j], a.points[i], b.points[l], b.points[k])) return true;
  // No edges cross: either one holds the other entirely, or they are apart.
  return PolygonContains(a.points, b.points[0]) || PolygonContains(b.points, a.points[0]);
}

bool Overlaps(const Shape2D& a, const Shape2D& b) {
  using K = Shape2D::Kind;
  if (a.kind == K::None || b.kind == K::None || !a.bounds.Intersects(b.bounds)) return false;
  if (a.kind == K::Circle && b.kind == K::Circle) return Vector2::Distance(a.center, b.center) <= a.radius + b.radius;
  if (a.kind == K::Polygon && b.kind == K::Circle) return PolygonCircle(a, b);
  if (a.kind == K::Circle && b.kind == K::Polygon) return PolygonCircle(b, a);
  return PolygonPolygon(a, b);
}

}  // namespace engine::detail
