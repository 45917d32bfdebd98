/*
 * Places a sprite's picture in the world and hands it to the draw list as one tinted quad.
 * WorldCorners does the geometry from the sprite's size, pivot and flips, and both bounds and Draw
 * build on it, so a sprite it rejects is neither drawn nor given an extent. Only Draw asks for the
 * pixels.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Resources.h"

namespace engine {

bool SpriteRenderer::SetSprite(std::string_view path) {
  std::string error;
  sprite = Resources::Load<Sprite>(path, &error);
  if (sprite) return true;
  const std::string where = gameObject() ? " on '" + gameObject()->transform().Path() + "'" : "";
  Log::Warning("[SpriteRenderer] picture '" + std::string(path) + "'" + where +
               (error.empty() ? " not found" : " cannot be read: " + error) + "; nothing is drawn");
  return false;
}

bool SpriteRenderer::WorldCorners(Vector2 out[4]) const {
  if (!sprite || sprite->width() <= 0 || sprite->height() <= 0 || sprite->pixelsPerUnit <= 0) return false;
  const Vector2 size = sprite->size();
  // Offsets put the pivot at the local origin: a picture 2 by 1 units with pivot (0.5, 0.5) spans
  // x from -1 to 1 and y from -0.5 to 0.5.
  const float x0 = -sprite->pivot.x * size.x;
  const float y0 = -sprite->pivot.y * size.y;
  const float x1 = x0 + size.x;
  const float y1 = y0 + size.y;
  const Vector2 local[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const Transform* t = transform();
  for (int i = 0; i < 4; ++i) {
    // Flipping mirrors the picture about its pivot, as the sprite's own origin.
    const Vector3 p{flipX ? -local[i].x : local[i].x, flipY ? -local[i].y : local[i].y, 0};
    out[i] = t->TransformPoint(p).xy();
  }
  return true;
}

Bounds2D SpriteRenderer::bounds() const {
  Vector2 c[4];
  if (!WorldCorners(c)) {
    const Vector2 at = transform()->position().xy();
    return {at, at};
  }
  // Starts from a real corner, since a zero box would pull in the world origin; once turned, any
  // corner can be the extreme.
  Bounds2D b{c[0], c[0]};
  for (int i = 1; i < 4; ++i) b.Encapsulate(c[i]);
  return b;
}

void SpriteRenderer::Draw(DrawList& out) const {
  if (color.a <= 0) return;
  Vector2 corners[4];
  if (!WorldCorners(corners)) return;
  std::shared_ptr<const Image> image = sprite->image();  // decoded here on its first frame
  if (!image || image->empty()) return;
  out.AddQuad(corners, color, std::move(image), false, sortingLayer, sortingOrder);
}

}  // namespace engine
