#pragma once
// The argument of CheckDraw: one finished stroke, posted by DrawCondition when the finger
// lifts and judged by every active drawing zone during the post (the line still exists then).
// Posted in the std::any as a CheckData value.

#include "platform/render/LineRenderer.h"
#include "platform/scene/Object.h"

namespace lumora {

struct CheckData {
  engine::Ref<engine::LineRenderer> lineRenderer;  // the stroke's line
  bool touchHint = false;                          // the stroke passed over a "Hint" collider
  bool touchWall = false;                          // the stroke passed over a "Wall" collider
};

}  // namespace lumora
