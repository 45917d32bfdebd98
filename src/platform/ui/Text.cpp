/*
 * Measures and draws a text label. The measuring methods and DrawUI all take their font from
 * drawnFont, so layout and picture agree on it. That method keeps its last answer in mutable
 * members, which lets the const callers refresh it.
 */
#include "platform/ui/Text.h"

#include <cmath>

#include "platform/localization/FontCatalog.h"
#include "platform/render/TextMetrics.h"
#include "platform/scene/Transform.h"
#include "platform/ui/RectTransform.h"

namespace engine {

const std::string& Text::drawnFont() const {
  const uint64_t generation = FontCatalog::generation();
  // Text and font are public and can be assigned directly, so the cached answer is checked by
  // comparing values, not by a setter.
  if (resolvedGeneration_ != generation || resolvedText_ != text || resolvedFor_ != font) {
    resolved_ = FontCatalog::Resolve(font, text);
    resolvedText_ = text;
    resolvedFor_ = font;
    resolvedGeneration_ = generation;
  }
  return resolved_;
}

float Text::preferredWidth() const { return TextMetrics::Measure(text, drawnFont(), fontSize, 0).x; }

float Text::preferredHeight() const {
  const RectTransform* rt = rectTransform();
  // A width of 0 means no wrapping, which also covers a label without a RectTransform.
  const float width = wrap && rt ? rt->rect().width : 0;
  return TextMetrics::Measure(text, drawnFont(), fontSize, width > 0 ? width : 0).y;
}

void Text::DrawUI(DrawList& out, const UIDrawState& state) const {
  const RectTransform* rt = rectTransform();
  if (!rt || text.empty()) return;
  DrawCommand cmd;
  cmd.kind = DrawCommand::Kind::Text;
  cmd.screenSpace = true;
  cmd.sortingOrder = state.sortingOrder;
  cmd.text.text = text;
  cmd.text.font = drawnFont();
  // The vertical world scale sizes the glyphs; fabs keeps the size positive when the label is
  // mirrored.
  cmd.text.size = fontSize * std::fabs(transform()->lossyScale().y);
  cmd.text.rect = rt->ScreenRect();
  cmd.text.align = alignment;
  cmd.text.wrap = wrap;
  cmd.tint = DrawColor(state);
  cmd.clipped = state.clipped;
  cmd.clip = state.clip;
  out.Add(std::move(cmd));
}

}  // namespace engine
