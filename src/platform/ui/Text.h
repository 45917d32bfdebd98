#pragma once
// A text label drawn in its rectangle through the backend's text rendering. `fontSize` is in
// canvas units (the canvas scale applies). Its preferred width is the unwrapped text's width;
// its preferred height is the text's height when wrapped at the current width (unwrapped when
// `wrap` is off), both measured with TextMetrics.
//
// The label draws and measures with `drawnFont()`: `font` when it has every glyph of the text,
// else the font FontCatalog picks for the text (a Japanese caption on a Latin-only font draws
// in the CJK font). The choice is remembered until the text, the font or the language changes.

#include <cstdint>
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

  // The font file this label's text is drawn with (see above).
  const std::string& drawnFont() const;

  float preferredWidth() const override;
  float preferredHeight() const override;

  void DrawUI(DrawList& out, const UIDrawState& state) const override;
  std::string TypeName() const override { return "Text"; }

 private:
  // The last resolution and what it was made for.
  mutable std::string resolvedText_;
  mutable std::string resolvedFor_;
  mutable std::string resolved_;
  mutable uint64_t resolvedGeneration_ = 0;
};

}  // namespace engine
