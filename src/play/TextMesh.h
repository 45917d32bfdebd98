#pragma once
// A line of text drawn in the world (the countdown over the character): `text` centred on the
// object's position in a box `boxSize` world units wide and tall, letters `characterSize`
// world units high, scaled by the object's lossy scale. Sorted with the other renderers.
//
// Stands in for a world text component of the render facility until it has one.

#include <string>

#include "platform/math/Math.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"

namespace lumora {

class TextMesh : public engine::Renderer {
 public:
  std::string text;
  std::string font;  // font asset name ("" = the default font)
  float characterSize = 1;
  engine::Vector2 boxSize{4, 2};
  engine::Color color = engine::Color::White();
  engine::TextAlign alignment = engine::TextAlign::MiddleCenter;

  void Draw(engine::DrawList& out) const override;
  std::string TypeName() const override { return "TextMesh"; }
};

}  // namespace lumora
