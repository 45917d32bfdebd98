/*
 * Turns a list of points into one triangle command for the DrawList. Draw takes the points from
 * WorldPoints, drops repeats, gives each kept point a pair of vertices on either side of the line,
 * and joins neighbouring pairs with two triangles. Width and colour follow a point's place in the
 * original list, not the distance along the line.
 */
#include "platform/render/LineRenderer.h"

#include <cmath>

#include "platform/scene/GameObject.h"

namespace engine {

// A negative count clears the line.
void LineRenderer::SetPositionCount(int count) { positions_.resize(count < 0 ? 0 : static_cast<size_t>(count)); }

void LineRenderer::SetPosition(int index, Vector3 position) {
  if (index >= 0 && index < positionCount()) positions_[static_cast<size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions_[static_cast<size_t>(index)] : Vector3{};
}

std::vector<Vector2> LineRenderer::WorldPoints() const {
  std::vector<Vector2> out;
  out.reserve(positions_.size());
  const Transform* t = useWorldSpace ? nullptr : transform();
  // z is dropped only after the transform has been applied.
  for (const Vector3& p : positions_) out.push_back(t ? t->TransformPoint(p).xy() : p.xy());
  return out;
}

namespace {

// The direction turned a quarter: (1, 0) gives (0, 1). The points must differ, or the division by
// len is by zero; Draw ensures this by dropping repeats first.
Vector2 UnitNormal(Vector2 from, Vector2 to) {
  const Vector2 d = to - from;
  const float len = d.Length();
  return {-d.y / len, d.x / len};
}

}  // namespace

void LineRenderer::Draw(DrawList& out) const {
  // Consecutive repeats add nothing to the shape (a finger held still adds a point a frame).
  std::vector<Vector2> pts;
  std::vector<float> along;  // 0..1 position of each kept point in the original list
  const std::vector<Vector2> world = WorldPoints();
  for (size_t i = 0; i < world.size(); ++i) {
    if (!pts.empty() && Vector2::Distance(pts.back(), world[i]) < 1e-6f) continue;
    pts.push_back(world[i]);
    // With five points where the second repeats the first, the third still gets 2 / 4 = 0.5, so
    // dropping repeats does not shift the colours.
    along.push_back(world.size() > 1 ? static_cast<float>(i) / static_cast<float>(world.size() - 1) : 0.0f);
  }
  const bool closed = loop && pts.size() > 2;
  // A loop whose last point already lies on the first would get a closing segment of no length.
  if (closed && Vector2::Distance(pts.front(), pts.back()) < 1e-6f) {
    pts.pop_back();
    along.pop_back();
  }
  if (pts.size() < 2) return;

  const size_t n = pts.size();
  DrawCommand command;
  command.kind = DrawCommand::Kind::Triangles;
  command.sortingLayer = sortingLayer;
  command.sortingOrder = sortingOrder;
  command.vertices.reserve(n * 2 + 2);
  // A strip with mitred joins; a very sharp turn limits the mitre to twice the half-width so a
  // hairpin does not shoot a spike out of the line.
  auto emit = [&](Vector2 p, Vector2 normal, float halfWidth, Color color) {
    command.vertices.push_back({p + normal * halfWidth, color, {0, 0}});
    command.vertices.push_back({p - normal * halfWidth, color, {0, 1}});
  };
  for (size_t i = 0; i < n; ++i) {
    const float t = along[i];
    const float halfWidth = 0.5f * (startWidth + (endWidth - startWidth) * t);
    const Color color = Color::Lerp(startColor, endColor, t);
    const bool hasPrev = i > 0 || closed;
    const bool hasNext = i + 1 < n || closed;
    const Vector2 prev = pts[(i + n - 1) % n];
    const Vector2 next = pts[(i + 1) % n];
    Vector2 normal;
    if (hasPrev && hasNext) {
      const Vector2 a = UnitNormal(prev, pts[i]);
      const Vector2 b = UnitNormal(pts[i], next);
      Vector2 m = a + b;
      const float len = m.Length();
      if (len < 1e-4f) {
        normal = a;  // the line turns straight back
      } else {
        m = m / len;
        const float cosHalf = Vector2::Dot(m, a);
        // Dividing by the cosine keeps the ribbon's width through the bend: a 90 degree turn
        // stretches the normal by about 1.41, and from 120 degrees on the limit of 2 holds.
        normal = m * std::min(1.0f / std::max(cosHalf, 1e-4f), 2.0f);
      }
    } else {
      normal = hasNext ? UnitNormal(pts[i], next) : UnitNormal(prev, pts[i]);
    }
    emit(pts[i], normal, halfWidth, color);
  }
  const size_t segments = closed ? n : n - 1;
  command.indices.reserve(segments * 6);
  for (size_t s = 0; s < segments; ++s) {
    const int a = static_cast<int>(2 * s);
    // Point i owns vertices 2i and 2i + 1. In a closed line of four points the last segment joins
    // 6 and 7 to 0 and 1, fading from the end values back to the start values.
    const int b = static_cast<int>(2 * ((s + 1) % n));
    command.indices.insert(command.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
  out.Add(std::move(command));
}

}  // namespace engine
