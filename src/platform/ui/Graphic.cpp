/*
 * Shared base behaviour of canvas elements: finding the rectangle and root canvas, mixing the draw
 * colour, and testing or projecting the rectangle on the screen. The rectangle and canvas are
 * looked up on each call, not cached.
 */
#include "platform/ui/Graphic.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
  return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* Graphic::canvas() const {
  Canvas* found = gameObject() ? gameObject()->GetComponentInParent<Canvas>() : nullptr;
  return found ? found->rootCanvas() : nullptr;
}

// Group alpha fades only the alpha channel: 0.5 in color, 1 in tint and 0.5 from groups give 0.25.
Color Graphic::DrawColor(const UIDrawState& state) const {
  return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a * state.alpha};
}

void Graphic::Awake() {
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

bool Graphic::RaycastHit(Vector2 screen) const {
  const RectTransform* rt = rectTransform();
  return rt && rt->ContainsScreenPoint(screen);
}

void Graphic::ScreenQuad(Vector2 out[4]) const {
  const RectTransform* rt = rectTransform();
  if (!rt) {
    // Without a rectangle the corners collapse to one point, a quad with no area.
    for (int i = 0; i < 4; ++i) out[i] = {};
    return;
  }
  ScreenQuad(rt->rect(), out);
}

void Graphic::ScreenQuad(const Rect& r, Vector2 out[4]) const {
  const Transform* t = transform();
  // Local y runs up, so the rectangle's lower edge is the quad's bottom on the screen.
  const Vector3 local[4] = {
      {r.x, r.y, 0}, {r.x + r.width, r.y, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x, r.y + r.height, 0}};
  // On a screen 1920 high, a corner at canvas world y 100 lands at screen y 1820.
  for (int i = 0; i < 4; ++i) out[i] = Canvas::UIWorldToScreen(t->TransformPoint(local[i]));
}

}  // namespace engine
