#pragma once
// Sizes an object asks for in layout: a set LayoutElement value wins; otherwise the largest
// value of the enabled layout sources on the object (label, image, layout group); 0 without any.

#include "platform/ui/RectTransform.h"

namespace engine {

class LayoutUtility {
 public:
  static float GetMinSize(const RectTransform& rect, RectTransform::Axis axis);
  static float GetPreferredSize(const RectTransform& rect, RectTransform::Axis axis);
  // Leaves the object out of its parent's layout (inactive, or a LayoutElement says so).
  static bool IgnoresLayout(const RectTransform& rect);
};

}  // namespace engine
