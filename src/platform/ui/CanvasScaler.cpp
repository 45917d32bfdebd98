/*
 * Turns a screen size into pixels per canvas unit, either fixed or blended from the width and
 * height ratios.
 */
#include "platform/ui/CanvasScaler.h"

#include <cmath>

namespace engine {

float CanvasScaler::ComputeScaleFactor(const Screen& screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
  if (screen.width <= 0 || screen.height <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  const float logWidth = std::log2(static_cast<float>(screen.width) / referenceResolution.x);
  const float logHeight = std::log2(static_cast<float>(screen.height) / referenceResolution.y);
  const float match = Clamp01(matchWidthOrHeight);
  // 2160 x 1920 at match 0.5 blends logs 1 and 0 to 0.5, so the scale is about 1.414.
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

}  // namespace engine
