#pragma once
// A picture (or, without one, a solid colour) filling its rectangle. `preserveAspect` fits the
// picture inside the rectangle without stretching it (with `envelope`, it covers the whole
// rectangle instead and the overflow is cut at the screen: a background on any screen); the Filled type shows only the first
// `fillAmount` of it along one direction (a loading bar). Its preferred size is the picture's
// size in pixels (one pixel per canvas unit, whatever the sprite's pixelsPerUnit for the
// world), so SetNativeSize and layout groups can size it.

#include <memory>
#include <string>

#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutInterfaces.h"

namespace engine {

class UIImage : public Graphic, public LayoutSource {
 public:
  enum class Type { Simple, Filled };
  enum class FillMethod { Horizontal, Vertical };

  std::shared_ptr<const Sprite> sprite;  // null: a solid rectangle of `color`
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  float fillAmount = 1;  // 0..1, Filled only
  bool preserveAspect = false;
  bool envelope = false;  // with preserveAspect: cover the rectangle rather than fit inside it

  // Sizes the rectangle to the picture's pixels (nothing without a picture).
  void SetNativeSize();

  float preferredWidth() const override;
  float preferredHeight() const override;

  // The part of the local rectangle the picture covers (after aspect and fill).
  Rect DrawnRect() const;

  void DrawUI(DrawList& out, const UIDrawState& state) const override;
  std::string TypeName() const override { return "UIImage"; }
};

}  // namespace engine
