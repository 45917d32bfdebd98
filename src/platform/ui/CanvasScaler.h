#pragma once
// Sizes the canvas on its object for the screen. With ScaleWithScreenSize the UI is authored
// for `referenceResolution` (1080 x 1920, portrait) and scaled by a blend, in log space, of
// the width ratio and the height ratio: matchWidthOrHeight 0 keeps the reference width across
// the screen (taller screens get more canvas height), 1 keeps the reference height (wider
// screens get more canvas width). ConstantPixelSize uses `scaleFactor` as it stands.
//   1080 x 1920, any match: scale 1, canvas 1080 x 1920
//   1536 x 2048, match 1:   scale 2048/1920, canvas 1440 x 1920
//   1080 x 2400, match 0:   scale 1, canvas 1080 x 2400

#include <string>

#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/scene/Component.h"

namespace engine {

class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;  // 0 = match width, 1 = match height
  float scaleFactor = 1;         // ConstantPixelSize only

  // Screen pixels per canvas unit on this screen.
  float ComputeScaleFactor(const Screen& screen) const;

  std::string TypeName() const override { return "CanvasScaler"; }
};

}  // namespace engine
