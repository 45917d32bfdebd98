/*
 * Sizes, measures and draws a picture or solid rectangle. DrawUI starts from DrawnRect, which
 * applies the aspect rule, then cuts the fill out of that result, so a partly filled picture keeps
 * the proportions of the whole one.
 */
#include "platform/ui/UIImage.h"

#include "platform/ui/RectTransform.h"

namespace engine {

void UIImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !sprite || sprite->width() <= 0 || sprite->height() <= 0) return;
  // The anchors are brought together so that sizeDelta alone gives the size, without a share of
  // the parent's.
  rt->anchorMax = rt->anchorMin;
  rt->sizeDelta = {static_cast<float>(sprite->width()), static_cast<float>(sprite->height())};
}

float UIImage::preferredWidth() const { return sprite ? static_cast<float>(sprite->width()) : 0; }
float UIImage::preferredHeight() const { return sprite ? static_cast<float>(sprite->height()) : 0; }

namespace {
// Fits the picture inside `r`, or with `cover` makes it cover `r`, keeping its proportions.
Rect AspectFit(Rect r, float spriteW, float spriteH, Vector2 pivot, bool cover) {
  if (spriteW <= 0 || spriteH <= 0 || r.width <= 0 || r.height <= 0) return r;
  const float spriteAspect = spriteW / spriteH;
  // A square picture in a 200x100 rectangle has aspect 1 against 2. Fitting narrows the width to
  // 100 and, with pivot.x 0.5, moves x by 50. Covering takes the other branch: height 200, y moved
  // by -50.
  if ((r.width / r.height > spriteAspect) != cover) {
    const float w = r.height * spriteAspect;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  } else {
    const float h = r.width / spriteAspect;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  }
  return r;
}
}  // namespace

Rect UIImage::DrawnRect() const {
  const RectTransform* rt = rectTransform();
  if (!rt) return {};
  Rect r = rt->rect();
  if (preserveAspect && sprite)
    r = AspectFit(r, static_cast<float>(sprite->width()), static_cast<float>(sprite->height()), rt->pivot, envelope);
  return r;
}

void UIImage::DrawUI(DrawList& out, const UIDrawState& state) const {
  const Rect full = DrawnRect();
  Rect part = full;
  if (type == Type::Filled) {
    const float amount = Clamp01(fillAmount);
    if (amount <= 0) return;
    if (fillMethod == FillMethod::Horizontal) {
      part.width = full.width * amount;
      if (fillOrigin == 1) part.x = full.x + full.width - part.width;
    } else {
      part.height = full.height * amount;
      if (fillOrigin == 1) part.y = full.y + full.height - part.height;
    }
  }
  // Also protects the divisions below: a part with positive size means full has one too.
  if (part.width <= 0 || part.height <= 0) return;
  Vector2 corners[4];
  ScreenQuad(part, corners);
  DrawCommand& cmd =
      out.AddQuad(corners, DrawColor(state), sprite ? sprite->image() : nullptr, true, 0, state.sortingOrder);
  cmd.clipped = state.clipped;
  cmd.clip = state.clip;
  if (type == Type::Filled) {
    // The picture is cut, not squeezed: the visible part keeps its share of the texture.
    const float u0 = (part.x - full.x) / full.width, u1 = (part.x + part.width - full.x) / full.width;
    // v runs down the picture while y runs up, hence the 1 minus. A vertical fill of 0.25 from the
    // bottom gives vTop 0.75 and vBottom 1.
    const float vTop = 1 - (part.y + part.height - full.y) / full.height, vBottom = 1 - (part.y - full.y) / full.height;
    cmd.vertices[0].uv = {u0, vBottom};
    cmd.vertices[1].uv = {u1, vBottom};
    cmd.vertices[2].uv = {u1, vTop};
    cmd.vertices[3].uv = {u0, vTop};
  }
}

}  // namespace engine
