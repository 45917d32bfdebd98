/*
 * Turns an attachment's fields into triangles in its own frame. BuildMeshes picks a route by type:
 * closed shapes become a ring of points that Triangulate cuts into the fill and Stroke can band as
 * the outline, while Line and Arc are open polylines whose stroke is itself the fill. The helpers
 * in `shape` keep no state, so the only thing written is the attachment's two meshes. Triangulate
 * returns indices into the ring it was given, so that same ring has to become the fill's points.
 */
#include "platform/skeleton/Attachment.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine {

void Attachment::PictureCorners(Vector2 out[4]) const {
  const float hw = width * 0.5f, hh = height * 0.5f;
  out[0] = {-hw, -hh};
  out[1] = {hw, -hh};
  out[2] = {hw, hh};
  out[3] = {-hw, hh};
}

// Both meshes are cleared first, so a repeated call starts afresh and a false result leaves them
// empty. Pictures stop after the size check, since their quad comes from PictureCorners.
bool Attachment::BuildMeshes() {
  fill = {};
  outline = {};
  std::vector<Vector2> ring;
  switch (type) {
    case AttachmentType::Picture:
      return width > 0 && height > 0;
    case AttachmentType::Line:
      if (points.size() < 2 || thickness <= 0) return false;
      fill = shape::Stroke(points, thickness, false);
      return !fill.empty();
    case AttachmentType::Arc:
      // Equal angles would put each arc point in one place, which Stroke reduces to a single point
      // and cannot widen.
      if (width <= 0 || height <= 0 || thickness <= 0 || fromAngle == toAngle) return false;
      fill = shape::Stroke(shape::Arc(width, height, fromAngle, toAngle), thickness, false);
      return !fill.empty();
    case AttachmentType::Polygon:
      ring = points;
      break;
    case AttachmentType::Ellipse:
      if (width <= 0 || height <= 0) return false;
      ring = shape::Ellipse(width, height);
      break;
    case AttachmentType::RoundedRect:
      if (width <= 0 || height <= 0) return false;
      ring = shape::RoundedRect(width, height, radius);
      break;
  }
  // The absolute value accepts either winding. Points on one straight line have no area and are
  // refused here, before Triangulate would turn them into flat triangles.
  if (ring.size() < 3 || std::fabs(shape::SignedArea(ring)) < 1e-9f) return false;
  fill.points = ring;
  fill.indices = shape::Triangulate(ring);
  if (hasOutline && outlineWidth > 0) outline = shape::Stroke(ring, outlineWidth, true);
  return !fill.empty();
}

namespace shape {

std::vector<Vector2> Ellipse(float width, float height, int segments) {
  std::vector<Vector2> out;
  out.reserve(static_cast<size_t>(segments));
  // The ring closes by itself, so the loop stops before a full turn; a point at 360 degrees would
  // repeat the first. With 48 segments the step is 7.5 degrees.
  for (int i = 0; i < segments; ++i) {
    const float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    out.push_back({std::cos(t) * width * 0.5f, std::sin(t) * height * 0.5f});
  }
  return out;
}

std::vector<Vector2> RoundedRect(float width, float height, float radius, int cornerSegments) {
  const float hw = width * 0.5f, hh = height * 0.5f;
  // Limits the radius to half the shorter side so corners cannot overlap: a 10 x 4 box with radius
  // 5 gets 2, which makes its short ends half circles. A negative radius becomes 0 and gives the
  // plain rectangle.
  const float r = std::clamp(radius, 0.0f, std::min(hw, hh));
  if (r <= 0) return {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  // Corner centres counter-clockwise from bottom-right, each sweeping a quarter turn.
  const Vector2 centres[4] = {{hw - r, -hh + r}, {hw - r, hh - r}, {-hw + r, hh - r}, {-hw + r, -hh + r}};
  std::vector<Vector2> out;
  for (int c = 0; c < 4; ++c) {
    const float start = -90.0f + 90.0f * static_cast<float>(c);
    for (int i = 0; i <= cornerSegments; ++i) {
      const float t = (start + 90.0f * static_cast<float>(i) / static_cast<float>(cornerSegments)) * kDeg2Rad;
      out.push_back({centres[c].x + std::cos(t) * r, centres[c].y + std::sin(t) * r});
    }
  }
  // Adjacent corners share no point, so a radius of half the side leaves duplicates; drop them.
  std::vector<Vector2> unique;
  for (const Vector2& p : out)
    if (unique.empty() || Vector2::Distance(unique.back(), p) > 1e-6f) unique.push_back(p);
  // The ring also wraps around. When the radius is half the width, the two bottom corners share a
  // centre and the last point, at 270 degrees, lands on the first, at -90.
  if (unique.size() > 1 && Vector2::Distance(unique.front(), unique.back()) <= 1e-6f) unique.pop_back();
  return unique;
}

// Both ends are included, so 32 segments give 33 points. The signed difference sets the direction:
// 90 to 0 runs clockwise. The angle is the ellipse's parameter, not the direction seen from the
// centre: 45 degrees on a 4 x 2 ellipse gives about (1.41, 0.71).
std::vector<Vector2> Arc(float width, float height, float fromDeg, float toDeg, int segments) {
  std::vector<Vector2> out;
  for (int i = 0; i <= segments; ++i) {
    const float t = (fromDeg + (toDeg - fromDeg) * static_cast<float>(i) / static_cast<float>(segments)) * kDeg2Rad;
    out.push_back({std::cos(t) * width * 0.5f, std::sin(t) * height * 0.5f});
  }
  return out;
}

// Shoelace sum over the edges, the last one joining back to the first point. The unit square
// (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2 and returns 1; in reverse order it returns -1.
float SignedArea(const std::vector<Vector2>& polygon) {
  float area = 0;
  for (size_t i = 0, n = polygon.size(); i < n; ++i) {
    const Vector2 p = polygon[i], q = polygon[(i + 1) % n];
    area += p.x * q.y - q.x * p.y;
  }
  return area * 0.5f;
}

namespace {

// Twice the signed area of the triangle o, a, b: positive when the path turns left at a.
float Cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Expects a, b, c counter-clockwise. Points on an edge count as inside, so a vertex touching the
// cut line blocks that ear.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

}  // namespace

// Each ear adds one triangle and removes one corner, so n points give n - 2 triangles, also when
// the fan finishes the job.
std::vector<int> Triangulate(const std::vector<Vector2>& polygon) {
  const int n = static_cast<int>(polygon.size());
  std::vector<int> out;
  if (n < 3) return out;
  std::vector<int> ring(static_cast<size_t>(n));
  std::iota(ring.begin(), ring.end(), 0);
  // Reverses the index list rather than the points, so the results still refer to the caller's
  // order while the left-turn test below can assume counter-clockwise.
  if (SignedArea(polygon) < 0) std::reverse(ring.begin(), ring.end());

  while (ring.size() > 3) {
    const int m = static_cast<int>(ring.size());
    bool clipped = false;
    // The scan ends after one ear because the erase makes `m` and the neighbour indices stale; the
    // outer loop then starts over on the smaller ring.
    for (int i = 0; i < m && !clipped; ++i) {
      const int ip = ring[static_cast<size_t>((i + m - 1) % m)];
      const int ic = ring[static_cast<size_t>(i)];
      const int in = ring[static_cast<size_t>((i + 1) % m)];
      const Vector2 a = polygon[static_cast<size_t>(ip)], b = polygon[static_cast<size_t>(ic)],
                    c = polygon[static_cast<size_t>(in)];
      if (Cross(a, b, c) <= 1e-12f) continue;  // reflex or flat corner: not an ear
      bool empty = true;
      for (int k : ring) {
        if (k == ip || k == ic || k == in) continue;
        const Vector2 p = polygon[static_cast<size_t>(k)];
        // A repeated position under another index would count as lying on the triangle's edge and
        // block a valid ear.
        if (p == a || p == b || p == c) continue;
        if (InTriangle(p, a, b, c)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      out.insert(out.end(), {ip, ic, in});
      ring.erase(ring.begin() + i);
      clipped = true;
    }
    if (!clipped) {
      // A self-crossing or degenerate outline has no ear left: cover the rest with a fan
      // rather than leave a hole.
      for (size_t k = 1; k + 1 < ring.size(); ++k) out.insert(out.end(), {ring[0], ring[k], ring[k + 1]});
      return out;
    }
  }
  out.insert(out.end(), {ring[0], ring[1], ring[2]});
  return out;
}

ShapeMesh Stroke(const std::vector<Vector2>& input, float width, bool closed) {
  ShapeMesh mesh;
  std::vector<Vector2> pts;
  // Repeated points must go before normalOf runs, as a segment of zero length would divide by
  // zero.
  for (const Vector2& p : input)
    if (pts.empty() || Vector2::Distance(pts.back(), p) > 1e-6f) pts.push_back(p);
  if (closed && pts.size() > 1 && Vector2::Distance(pts.front(), pts.back()) <= 1e-6f) pts.pop_back();
  const size_t n = pts.size();
  if (n < 2 || width <= 0) return mesh;
  const float half = width * 0.5f;
  // Unit normal to the left of the direction of travel: (1,0) gives (0,1).
  auto normalOf = [](Vector2 from, Vector2 to) {
    const Vector2 d = to - from;
    const float len = d.Length();
    return Vector2{-d.y / len, d.x / len};
  };
  for (size_t i = 0; i < n; ++i) {
    const bool hasPrev = closed || i > 0;
    const bool hasNext = closed || i + 1 < n;
    const Vector2 p = pts[i];
    Vector2 nIn = hasPrev ? normalOf(pts[(i + n - 1) % n], p) : Vector2{};
    Vector2 nOut = hasNext ? normalOf(p, pts[(i + 1) % n]) : Vector2{};
    // An open end has one segment only and borrows its normal, which cuts the band off square at
    // that point.
    if (!hasPrev) nIn = nOut;
    if (!hasNext) nOut = nIn;
    Vector2 miter = nIn + nOut;
    float len = miter.Length();
    Vector2 offset;
    if (len < 1e-4f) {
      offset = nOut * half;  // the line turns straight back: no sensible miter
    } else {
      miter = miter / len;
      // The dot product is the cosine of half the turn, and dividing by it keeps both edges half a
      // width from the line. With width 2, going right and then up gives normals (0,1) and (-1,0),
      // a cosine of 0.707 and the offset (-1,1).
      const float cosHalf = std::max(Vector2::Dot(miter, nOut), 0.25f);  // caps spikes at 4x
      offset = miter * (half / cosHalf);
    }
    mesh.points.push_back(p + offset);
    mesh.points.push_back(p - offset);
  }
  const size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    // Each input point owns two mesh points, left at 2i and right at 2i + 1. Segment 0 yields
    // triangles 0,1,3 and 0,3,2; in a closed band the last segment wraps back to points 0 and 1.
    const int a = static_cast<int>(2 * i), b = static_cast<int>(2 * ((i + 1) % n));
    mesh.indices.insert(mesh.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
  return mesh;
}

}  // namespace shape
}  // namespace engine
