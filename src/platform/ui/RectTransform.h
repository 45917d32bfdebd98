#pragma once
// A UI rectangle placed inside its parent's rectangle. It drives the object's local position
// (x and y; z is left alone) from its fields, so UI objects are moved through
// `anchoredPosition`, not through the Transform.
//
// Units are canvas units, y up. In the parent's rectangle, the anchors mark two points
// (anchorMin, anchorMax as fractions of the parent's width and height); the rectangle's size
// is the distance between them plus `sizeDelta`; its `pivot` (a fraction of its own size) sits
// at the pivot-weighted point between the anchors plus `anchoredPosition`. Equal anchors give a
// fixed size `sizeDelta`; anchors (0,0)-(1,1) with sizeDelta (0,0) fill the parent. Only a
// direct parent with a RectTransform counts; otherwise the parent rectangle is the empty one at
// the parent's origin (a root canvas).

#include <string>

#include "platform/math/Math.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Component.h"

namespace engine {

class RectTransform : public Component {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left, Right, Top, Bottom };

  // --- Settings ---
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};

  // A new object with a RectTransform, under `parent` when given.
  static RectTransform* Create(std::string name, Transform* parent = nullptr);
  static RectTransform* Create(std::string name, RectTransform* parent);

  // --- Geometry ---
  RectTransform* parentRect() const;  // the direct parent's RectTransform, or nullptr
  // In this object's local units: x, y = the lower-left corner relative to the pivot.
  Rect rect() const;
  Vector2 size() const { return {rect().width, rect().height}; }
  // The pivot's local position in the parent that the fields call for.
  Vector2 ComputedLocalPosition() const;
  // Corners in world (canvas) space after applying the layout of this object and its parents:
  // lower-left, upper-left, upper-right, lower-right.
  void GetWorldCorners(Vector3 out[4]) const;
  // The rectangle on the screen (pixels, origin top-left) bounding the four corners.
  Rect ScreenRect() const;
  // A screen point (pixels, origin top-left) in this rectangle's local units; false when the
  // rectangle cannot be inverted (zero scale).
  bool ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const;
  bool ContainsScreenPoint(Vector2 screen) const;

  // --- Editing helpers ---
  // Keeps the anchors and sets sizeDelta so the size along `axis` becomes `size`.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors to one parent edge, `inset` away from it, with `size` along that axis.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Fills the parent: anchors (0,0)-(1,1), no offsets.
  void Stretch();

  // Writes the computed local position into the Transform (this object only).
  void Apply();
  // rect() and Apply() with the parent's rect() already known (nullptr: no RectTransform
  // parent), for a walk that goes down the tree placing each object once.
  Rect RectWithin(const Rect* parent) const;
  void ApplyWithin(const Rect* parent);
  // Applies every RectTransform from the root of the chain down to this one and returns
  // this one's rect.
  Rect ApplyChain() const;

  void Awake() override { Apply(); }
  void OnEnable() override { Apply(); }
  std::string TypeName() const override { return "RectTransform"; }
};

}  // namespace engine
