#pragma once
// Text measuring for layout (a label's preferred size) without knowing the backend. The window
// and headless backends install a measurer built on the real font; until then an estimate of
// 0.55 em per character and 1.2 em per line is used.

#include <functional>
#include <string_view>

#include "platform/math/Math.h"

namespace engine {

using TextMeasureFn = std::function<Vector2(std::string_view text, std::string_view font, float size, float wrapWidth)>;

class TextMetrics {
 public:
  // Size in the same units as `size`; wrapWidth <= 0 means no wrapping.
  static Vector2 Measure(std::string_view text, std::string_view font, float size, float wrapWidth = 0);
  static void Install(TextMeasureFn fn);  // empty restores the estimate
};

}  // namespace engine
