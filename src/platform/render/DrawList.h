#pragma once
// What a frame draws, backend-neutral. Renderer components append commands; the backend (SDL
// window or headless) sorts nothing and draws the list in order after the Render subsystem has
// sorted it: screen-space commands marked behind the world (backgrounds) first, then world
// commands by (sorting layer, order in layer, submission), seen through the main camera, then
// the other screen-space (UI) commands in canvas order.

#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Image.h"

namespace engine {

struct Vertex {
  Vector2 position;  // world units (world commands) or screen pixels, origin top-left (screen)
  Color color;
  Vector2 uv;  // 0..1 over the texture, v down
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct TextRun {
  std::string text;  // UTF-8, may hold '\n'
  std::string font;  // font asset name under assets/fonts ("" = the default font)
  float size = 32;   // pixels (screen space) or world units (world space)
  Rect rect;         // box the text is laid out in (same space as the command)
  TextAlign align = TextAlign::MiddleCenter;
  bool wrap = true;
};

struct DrawCommand {
  enum class Kind { Triangles, Text };
  Kind kind = Kind::Triangles;
  bool screenSpace = false;
  bool behindWorld = false;  // screen commands only: drawn before every world command
  int sortingLayer = 0;
  int sortingOrder = 0;
  // Triangles: indices into vertices, three per triangle; texture null = untextured.
  std::shared_ptr<const Image> texture;
  std::vector<Vertex> vertices;
  std::vector<int> indices;
  // Text: laid out and rasterised by the backend.
  TextRun text;
  Color tint = Color::White();  // text colour
  // Optional clip rectangle in screen pixels (scroll views).
  bool clipped = false;
  Rect clip;
  unsigned sequence = 0;  // submission order, set by DrawList::Add
};

class DrawList {
 public:
  DrawCommand& Add(DrawCommand command);
  // Helpers for the common shapes. `corners` are in the command's space.
  DrawCommand& AddQuad(const Vector2 corners[4], Color color, std::shared_ptr<const Image> texture = nullptr,
                       bool screenSpace = false, int layer = 0, int order = 0);
  DrawCommand& AddPolygon(const std::vector<Vector2>& convexOrFan, Color color, bool screenSpace = false,
                          int layer = 0, int order = 0);

  const std::vector<DrawCommand>& commands() const { return commands_; }
  std::vector<DrawCommand>& commands() { return commands_; }
  void Clear() { commands_.clear(); }
  // Screen commands behind the world by (order, sequence), then world commands by (layer,
  // order, sequence), then the other screen commands by (order, sequence).
  void Sort();

 private:
  std::vector<DrawCommand> commands_;
};

}  // namespace engine
