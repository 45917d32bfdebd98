/*
 * Turns a label into one text draw command, placed and sized in world units from the object's
 * transform.
 */
#include "play/TextMesh.h"

#include <cmath>
#include <utility>

#include "platform/scene/Transform.h"

namespace lumora {

// Empty or fully transparent text adds no command. Scale signs are dropped so a mirrored object
// keeps a positive box; a 4 by 2 box at the origin, unscaled, gives {-2, -1, 4, 2}.
void TextMesh::Draw(engine::DrawList& out) const {
  if (text.empty() || color.a <= 0) return;
  const engine::Vector3 p = transform()->position();
  const engine::Vector3 s = transform()->lossyScale();
  const float w = boxSize.x * std::fabs(s.x);
  const float h = boxSize.y * std::fabs(s.y);
  engine::DrawCommand cmd;
  cmd.kind = engine::DrawCommand::Kind::Text;
  cmd.sortingLayer = sortingLayer;
  cmd.sortingOrder = sortingOrder;
  cmd.text.text = text;
  cmd.text.font = font;
  cmd.text.size = characterSize * std::fabs(s.y);
  cmd.text.rect = {p.x - w * 0.5f, p.y - h * 0.5f, w, h};  // world boxes start at the bottom-left
  cmd.text.align = alignment;
  cmd.text.wrap = false;
  cmd.tint = color;
  out.Add(std::move(cmd));
}

}  // namespace lumora
