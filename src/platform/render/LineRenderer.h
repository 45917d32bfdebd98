#pragma once
// A polyline drawn as a ribbon of `width` world units through its points (a stroke the player
// draws, a guide line). Points are world positions, or local to the object's transform when
// useWorldSpace is off. Width and colour run from the start values at the first point to the
// end values at the last. Fewer than two distinct points draw nothing.

#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
 public:
  // --- Settings ---
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::White();
  Color endColor = Color::White();
  bool useWorldSpace = true;
  bool loop = false;  // joins the last point back to the first

  void SetWidth(float width) { startWidth = endWidth = width; }
  void SetColor(Color color) { startColor = endColor = color; }

  // --- Points ---
  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Grows with points at the origin or drops the points past `count`.
  void SetPositionCount(int count);
  void SetPosition(int index, Vector3 position);  // out of range: ignored
  Vector3 GetPosition(int index) const;           // out of range: (0, 0, 0)
  void SetPositions(const std::vector<Vector3>& positions) { positions_ = positions; }
  void AddPosition(Vector3 position) { positions_.push_back(position); }
  const std::vector<Vector3>& positions() const { return positions_; }

  // The points in world space.
  std::vector<Vector2> WorldPoints() const;

  void Draw(DrawList& out) const override;
  std::string TypeName() const override { return "LineRenderer"; }

 private:
  std::vector<Vector3> positions_;
};

}  // namespace engine
