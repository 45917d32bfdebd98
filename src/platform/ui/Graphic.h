#pragma once
// Base of everything a canvas draws (images, labels). A graphic fills its RectTransform, is
// drawn by its root canvas in hierarchy order (parents before children, children in order) and,
// as a raycast target, can take the finger.

#include <string>

#include "platform/math/Math.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Component.h"

namespace engine {

class Canvas;
class RectTransform;

// What the fade groups and masks above a graphic make of it this frame.
struct UIDrawState {
  float alpha = 1;             // product of the fade groups' alphas
  bool blocksRaycasts = true;  // every fade group above lets raycasts hit
  bool interactable = true;    // every fade group above is interactable
  bool clipped = false;        // a mask above limits drawing and hits to `clip`
  Rect clip{};                 // screen pixels, origin top-left
  int sortingOrder = 0;        // of the root canvas
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // can take the finger (even when fully transparent)

  RectTransform* rectTransform() const;
  Canvas* canvas() const;  // the root canvas above, or nullptr

  // Colour multiplier that controls (a button's press tint) set without touching `color`.
  Color tint() const { return tint_; }
  void SetTint(Color c) { tint_ = c; }
  // color x tint with the alpha of the fade groups above.
  Color DrawColor(const UIDrawState& state) const;

  // Appends this graphic's commands (screen space). Called by the canvas in the Render phase.
  virtual void DrawUI(DrawList& out, const UIDrawState& state) const = 0;
  // The screen point (pixels, origin top-left) falls on this graphic.
  virtual bool RaycastHit(Vector2 screen) const;

  void Awake() override;  // adds the RectTransform it needs

 protected:
  // The rectangle's four corners on the screen: lower-left, lower-right, upper-right, upper-left
  // of the rectangle as seen (DrawList::AddQuad order).
  void ScreenQuad(Vector2 out[4]) const;
  // Same for a part of the local rectangle.
  void ScreenQuad(const Rect& local, Vector2 out[4]) const;

 private:
  Color tint_ = Color::White();
};

}  // namespace engine
