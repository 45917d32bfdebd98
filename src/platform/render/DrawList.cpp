#include "platform/render/DrawList.h"

#include <algorithm>

namespace engine {

DrawCommand& DrawList::Add(DrawCommand command) {
  command.sequence = static_cast<unsigned>(commands_.size());
  commands_.push_back(std::move(command));
  return commands_.back();
}

DrawCommand& DrawList::AddQuad(const Vector2 corners[4], Color color, std::shared_ptr<const Image> texture,
                               bool screenSpace, int layer, int order) {
  // Corners go bottom-left, bottom-right, top-right, top-left; v runs down the picture, so the
  // top edge samples the picture's first row.
  static constexpr Vector2 kUv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  DrawCommand command;
  command.kind = DrawCommand::Kind::Triangles;
  command.screenSpace = screenSpace;
  command.sortingLayer = layer;
  command.sortingOrder = order;
  command.texture = std::move(texture);
  command.vertices.reserve(4);
  for (int i = 0; i < 4; ++i) command.vertices.push_back({corners[i], color, kUv[i]});
  command.indices = {0, 1, 2, 0, 2, 3};
  return Add(std::move(command));
}

DrawCommand& DrawList::AddPolygon(const std::vector<Vector2>& convexOrFan, Color color, bool screenSpace, int layer,
                                  int order) {
  DrawCommand command;
  command.kind = DrawCommand::Kind::Triangles;
  command.screenSpace = screenSpace;
  command.sortingLayer = layer;
  command.sortingOrder = order;
  command.vertices.reserve(convexOrFan.size());
  for (const Vector2& p : convexOrFan) command.vertices.push_back({p, color, {0, 0}});
  // A fan around the first point: right for convex outlines and for star-shaped ones seen
  // from their first point. Fewer than three points draw nothing.
  for (size_t i = 1; i + 1 < convexOrFan.size(); ++i) {
    command.indices.push_back(0);
    command.indices.push_back(static_cast<int>(i));
    command.indices.push_back(static_cast<int>(i + 1));
  }
  return Add(std::move(command));
}

void DrawList::Sort() {
  // Sequence numbers are unique, so a plain sort gives the stable order we want.
  std::sort(commands_.begin(), commands_.end(), [](const DrawCommand& a, const DrawCommand& b) {
    // Groups: screen behind the world (0), world (1), screen (2).
    const int ga = a.screenSpace ? (a.behindWorld ? 0 : 2) : 1, gb = b.screenSpace ? (b.behindWorld ? 0 : 2) : 1;
    if (ga != gb) return ga < gb;
    if (!a.screenSpace && a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    return a.sequence < b.sequence;
  });
}

}  // namespace engine
