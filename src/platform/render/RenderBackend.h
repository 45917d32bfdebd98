#pragma once
// What a backend (the SDL window, the headless surface) implements to show a frame. The render
// subsystem builds and sorts the draw list; the backend only turns it into pixels.

#include "platform/math/Math.h"
#include "platform/render/DrawList.h"

namespace engine {

// How world commands map onto the surface this frame: the main camera's view.
struct FrameView {
  int width = 540;   // surface pixels
  int height = 960;
  Color background{0.1f, 0.1f, 0.12f, 1};
  Vector2 eye{};              // world point at the centre of the surface
  float pixelsPerUnit = 64;   // screen pixels per world unit
  bool hasCamera = false;     // without a camera world commands are skipped

  Vector2 WorldToScreen(Vector2 world) const {
    return {static_cast<float>(width) * 0.5f + (world.x - eye.x) * pixelsPerUnit,
            static_cast<float>(height) * 0.5f - (world.y - eye.y) * pixelsPerUnit};
  }
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // Clears to view.background, draws the (already sorted) list in order and shows the result.
  // Main thread, once per frame from the Render phase; must not touch the scene.
  virtual void DrawFrame(const DrawList& list, const FrameView& view) = 0;
};

}  // namespace engine
