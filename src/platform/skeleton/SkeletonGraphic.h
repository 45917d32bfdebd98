#pragma once
// A skeleton drawn in the user interface (a canvas) rather than the world: the same runtime,
// marked so that the canvas draws it in its subtree's order and in screen space. Its pose is
// in the object's Transform space, which for a canvas child is the canvas's own space.

#include "platform/skeleton/SkeletonComponent.h"

namespace engine {

class SkeletonGraphic : public SkeletonComponent {
 public:
  bool isUserInterface() const override { return true; }
};

}  // namespace engine
