#pragma once
// Draws a sprite in the world: its picture `width / pixelsPerUnit` by `height / pixelsPerUnit`
// world units, placed with its pivot at the object's position and moved, turned and scaled by
// the transform; tinted by `color` (alpha 0 draws nothing); mirrored about the pivot by flipX /
// flipY. Sorted with every other renderer by (sortingLayer, sortingOrder).

#include <memory>
#include <string>
#include <string_view>

#include "platform/physics2d/Bounds2D.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"

namespace engine {

class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<const Sprite> sprite;  // none: nothing is drawn
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;

  // Loads the sprite from the resource folders ("images/face"). A missing or broken picture
  // leaves the sprite empty and logs one warning naming the picture and this object.
  bool SetSprite(std::string_view path);

  // The sprite's corners in the world: bottom-left, bottom-right, top-right, top-left of the
  // picture as drawn (before flipping). False without a sprite.
  bool WorldCorners(Vector2 out[4]) const;
  // World-space box round the drawn picture; an empty box at the object without a sprite.
  Bounds2D bounds() const;

  void Draw(DrawList& out) const override;
  std::string TypeName() const override { return "SpriteRenderer"; }
};

}  // namespace engine
