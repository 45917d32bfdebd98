#pragma once
// A text label drawn in its rectangle through the backend's text rendering. `fontSize` is in
// canvas units (the canvas scale applies). Its preferred width is the unwrapped text's width;
// its preferred height is the text's height when wrapped at the current width (unwrapped when
// `wrap` is off), both measured with TextMetrics.

#include <string>

#include "platform/render/DrawList.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutInterfaces.h"

namespace engine {

class Text : public Graphic, public LayoutSource {
 public:
  Text() { color = {0.196f, 0.196f, 0.196f, 1}; }

  std::string text;
  std::string font;  // font asset name ("" = the default font)
  float fontSize = 32;
  TextAlign alignment = TextAlign::UpperLeft;
  bool wrap = true;

  void SetText(std::string value) { text = std::move(value); }

  float preferredWidth() const override;
  float preferredHeight() const override;

  void DrawUI(DrawList& out, const UIDrawState& state) const override;
  std::string TypeName() const override { return "Text"; }
};

}  // namespace engine
