#pragma once
// Base of every component that draws in the world (sprites, lines, skeletons, scratch masks).
// The render subsystem asks each active renderer once per frame to append its commands.
// Screen-space drawing (the UI) is done by canvases, which draw their subtree in order.

#include "platform/render/DrawList.h"
#include "platform/scene/Component.h"

namespace engine {

class Renderer : public Component {
 public:
  int sortingLayer = 0;  // higher draws later (on top)
  int sortingOrder = 0;  // order within the layer
  // Set while a SlotFollower above this renderer has a skeleton draw it in the skeleton's
  // draw order; the render pass then leaves it to that skeleton's renderer.
  bool drawnBySkeleton = false;
  // Appends this frame's commands. Called in the Render phase, after LateUpdate; must not
  // change the scene.
  virtual void Draw(DrawList& out) const = 0;
};

// Anything that draws in screen space (a canvas). Called after every world renderer.
class ScreenDrawer : public Component {
 public:
  int sortingOrder = 0;
  virtual void DrawScreen(DrawList& out) const = 0;
};

}  // namespace engine
