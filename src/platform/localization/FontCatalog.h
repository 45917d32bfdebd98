#pragma once
// Which font file a label draws with. A label names a font ("" is the default, DejaVuSans);
// when that font lacks a glyph of the label's text, the label uses the first font that has
// them all: first the fonts listed for the current language, then the fallback list, both in
// "fonts/fonts.json" under the assets folder:
//
//   {"default": "DejaVuSans",
//    "fallbacks": ["DejaVuSans", "NotoSansCJKsc-Lumora", ...],
//    "languages": {"Japanese": ["NotoSansCJKjp-Lumora"], ...},
//    "fonts": {"DejaVuSans-Bold": {"fallbacks": [...], "languages": {...}}}}
//
// A font listed under "fonts" has its own lists (a bold label falls back to bold faces); the
// others use the lists at the top.
// When no font has them all, the one missing the fewest characters is used (the content check
// reports such texts). Font files are "fonts/<name>.ttf"; only their character maps are read
// here, the backends draw with the name this returns. Line breaks and tabs need no glyph.
// Main thread only; the catalogue belongs to the running engine.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FontCatalog {
 public:
  // The font a label asking for `requested` should draw `text` with: `requested` itself
  // whenever it has every glyph (so "" stays ""), else a fallback's name.
  static std::string Resolve(std::string_view requested, std::string_view text);

  // Whether the font has a glyph for every character of `text`; the ones it lacks, in order of
  // first appearance, go to `missing`. A font that cannot be read has none.
  static bool Covers(std::string_view font, std::string_view text, std::vector<char32_t>* missing = nullptr);
  static bool HasGlyph(std::string_view font, char32_t codePoint);

  // The language whose fonts are tried first (the localization facade sets it).
  static void SetLanguage(std::string_view language);
  // Counts every change that can change a resolution, so labels can cache theirs.
  static uint64_t generation();

  // The name "" stands for.
  static std::string DefaultFont();
};

// "U+30EC 'レ'" for messages.
std::string DescribeCodePoint(char32_t codePoint);

}  // namespace engine
