/*
 * Measures text for layout, through the installed measurer if there is one and otherwise by a
 * rough estimate. The measurer is one process-wide function, so installing another changes the
 * answers of later Measure calls. Empty text or a size that is not positive gives zero before
 * either is asked.
 */
#include "platform/render/TextMetrics.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

TextMeasureFn& Installed() {
  static TextMeasureFn fn;
  return fn;
}

// Code points, not bytes: "é" is one character wide.
float CharCount(std::string_view s) {
  float n = 0;
  // UTF-8 continuation bytes look like 10xxxxxx and are skipped: "é" is C3 A9, and only C3 counts.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) n += 1;
  return n;
}

// The estimate: 0.55 em per character, 1.2 em per line, words wrapped greedily at spaces.
Vector2 Estimate(std::string_view text, float size, float wrapWidth) {
  const float charWidth = 0.55f * size;
  float widest = 0;
  int lines = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view paragraph = text.substr(start, end - start);
    ++lines;
    const float width = CharCount(paragraph) * charWidth;
    if (wrapWidth <= 0 || width <= wrapWidth) {
      widest = std::max(widest, width);
    } else {
      float line = 0;
      size_t w = 0;
      while (w < paragraph.size()) {
        size_t next = paragraph.find(' ', w);
        if (next == std::string_view::npos) next = paragraph.size();
        const float word = CharCount(paragraph.substr(w, next - w)) * charWidth;
        // The joining space counts only between words. At size 10 a character is 5.5 wide, so "aaa
        // bbb" wrapped at 30 would need 38.5 and becomes two lines, 16.5 wide and 24 high. A
        // single word wider than wrapWidth is not split, so the result can exceed it.
        const float withWord = line > 0 ? line + charWidth + word : word;
        if (line > 0 && withWord > wrapWidth) {
          widest = std::max(widest, line);
          ++lines;
          line = word;
        } else {
          line = withWord;
        }
        w = next + 1;
      }
      widest = std::max(widest, line);
    }
    // A trailing newline still yields one more, empty line: "a\n" counts two.
    if (end == text.size()) break;
    start = end + 1;
  }
  return {widest, static_cast<float>(lines) * 1.2f * size};
}

}  // namespace

Vector2 TextMetrics::Measure(std::string_view text, std::string_view font, float size, float wrapWidth) {
  if (text.empty() || size <= 0) return {0, 0};
  if (const TextMeasureFn& fn = Installed()) return fn(text, font, size, wrapWidth);
  return Estimate(text, size, wrapWidth);
}

void TextMetrics::Install(TextMeasureFn fn) { Installed() = std::move(fn); }

}  // namespace engine
