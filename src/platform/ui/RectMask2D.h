#pragma once
// Clips the drawing of its subtree, and the finger's hits on it, to its own rectangle (the
// viewport of a scrolling grid). Axis-aligned on the screen; nested masks intersect.

#include <string>

#include "platform/scene/Component.h"

namespace engine {

class RectMask2D : public Component {
 public:
  void Awake() override;  // adds the RectTransform it needs
  std::string TypeName() const override { return "RectMask2D"; }
};

}  // namespace engine
