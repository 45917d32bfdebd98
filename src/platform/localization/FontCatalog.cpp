/*
 * Chooses a font for a text by counting the characters each candidate font cannot draw. The first
 * use reads the configuration, and font files are loaded when first asked about; both then stay in
 * the shared state. Resolve tries the requested font, then the current language's fonts, then the
 * fallbacks, and stops at the first that lacks nothing. Changing the language raises a generation
 * number, which tells callers that an earlier answer may no longer hold.
 */
#include "platform/localization/FontCatalog.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/localization/Utf8.h"
#include "platform/log/Log.h"
#include "platform/scene/ClassState.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Files.h"

// Only the character maps are read here. Static linkage keeps stb's symbols private to this
// file, so the software rasteriser's own copy of stb_truetype cannot clash with them.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

namespace {

// The stb font info keeps a pointer into bytes, so bytes must stay unchanged for as long as info
// is used. When ok is false, info must not be passed to stb.
struct FontFile {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  bool ok = false;
};

// Where a font's missing glyphs are looked for.
struct Chain {
  std::vector<std::string> fallbacks;
  std::map<std::string, std::vector<std::string>, std::less<>> languageFonts;
};

// Keys that are absent leave the chain as it was. A value of the wrong type throws, and
// CatalogState catches it.
void ReadChain(const nlohmann::json& j, Chain& chain) {
  if (j.contains("fallbacks")) chain.fallbacks = j.at("fallbacks").get<std::vector<std::string>>();
  if (j.contains("languages"))
    for (const auto& [language, fonts] : j.at("languages").items())
      chain.languageFonts[language] = fonts.get<std::vector<std::string>>();
}

struct FontCatalogState {
  bool configRead = false;
  std::filesystem::path dir;
  std::string defaultFont = "DejaVuSans";
  Chain chain;                                      // for fonts without their own
  std::map<std::string, Chain, std::less<>> fonts;  // a font's own chain ("DejaVuSans-Bold")
  std::string language;
  uint64_t generation = 1;
  std::map<std::string, std::unique_ptr<FontFile>, std::less<>> files;
};

FontCatalogState& CatalogState() {
  FontCatalogState& s = ClassState<FontCatalogState>();
  if (s.configRead) return s;
  // Set before the reading starts, so a missing or damaged configuration is not tried again on
  // every call.
  s.configRead = true;
  const Engine* engine = Engine::TryGet();
  s.dir = (engine ? engine->config().assetsDir : std::filesystem::path("assets")) / "fonts";
  const std::filesystem::path config = s.dir / "fonts.json";
  std::string text, error;
  // A file that cannot be read is passed over without a message, and the built-in defaults stand.
  // If parsing succeeds but a later value throws, the settings already taken from the file are
  // kept.
  if (ReadFileText(config, text, error)) {
    try {
      const nlohmann::json j = nlohmann::json::parse(text);
      if (j.contains("default")) s.defaultFont = j.at("default").get<std::string>();
      ReadChain(j, s.chain);
      if (j.contains("fonts"))
        for (const auto& [font, own] : j.at("fonts").items()) ReadChain(own, s.fonts[font]);
    } catch (const std::exception& e) {
      Log::Error("[Fonts] " + config.string() + ": " + e.what() + "; labels keep the font they name");
    }
  }
  // Fonts without their own chain therefore have at least the default font to fall back on. A
  // font's own chain gets no such addition: listed with an empty object, it has no fallbacks at
  // all.
  if (s.chain.fallbacks.empty()) s.chain.fallbacks.push_back(s.defaultFont);
  return s;
}

// A file that fails to load is cached too, with ok false, so the disk is not read again for it.
// Entries are held by pointer and are not removed here, so the returned reference stays good while
// other fonts are added.
const FontFile& File(FontCatalogState& s, std::string_view requested) {
  const std::string name = requested.empty() ? s.defaultFont : std::string(requested);
  auto it = s.files.find(name);
  if (it != s.files.end()) return *it->second;
  auto file = std::make_unique<FontFile>();
  std::string error;
  if (ReadFileBytes(s.dir / (name + ".ttf"), file->bytes, error)) {
    const int offset = stbtt_GetFontOffsetForIndex(file->bytes.data(), 0);
    file->ok = offset >= 0 && stbtt_InitFont(&file->info, file->bytes.data(), offset) != 0;
  }
  return *s.files.emplace(name, std::move(file)).first->second;
}

// Line breaks and tabs are laid out, never drawn.
bool Has(const FontFile& f, char32_t c) {
  // Glyph index 0 is the font's "missing glyph", so only a nonzero index counts as having the
  // character.
  return c == '\n' || c == '\r' || c == '\t' || (f.ok && stbtt_FindGlyphIndex(&f.info, static_cast<int>(c)) != 0);
}

// How many characters of `text` the font lacks (all of them when it cannot be read).
size_t MissingCount(FontCatalogState& s, std::string_view font, const std::vector<char32_t>& text) {
  const FontFile& f = File(s, font);
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [&](char32_t c) { return !Has(f, c); }));
}

}  // namespace

std::string DescribeCodePoint(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  // Control characters and the replacement character are shown by code alone, as they would not
  // print usefully. The letter A gives "U+0041 'A'".
  if (c < 0x20 || c == 0xFFFD) return code;
  return std::string(code) + " '" + EncodeUtf8(c) + "'";
}

std::string FontCatalog::Resolve(std::string_view requested, std::string_view text) {
  FontCatalogState& s = CatalogState();
  const std::vector<char32_t> chars = DecodeUtf8(text);
  size_t bestMissing = MissingCount(s, requested, chars);
  // An empty text also ends here, since nothing can be missing from it, even when the font file is
  // unreadable.
  if (bestMissing == 0) return std::string(requested);
  std::string best(requested);
  const auto tryFont = [&](const std::string& font) {
    const size_t missing = MissingCount(s, font, chars);
    // The strict comparison keeps the earlier font on a tie. If the requested font lacks 3
    // characters and two fallbacks lack 1 each, the first of those fallbacks wins.
    if (missing < bestMissing) {
      bestMissing = missing;
      best = font;
    }
    return missing == 0;
  };
  // An empty name is looked up as the default font, so a chain listed for that font applies to
  // labels that name none.
  const auto own = s.fonts.find(requested.empty() ? std::string_view(s.defaultFont) : requested);
  const Chain& chain = own != s.fonts.end() ? own->second : s.chain;
  if (auto it = chain.languageFonts.find(s.language); it != chain.languageFonts.end())
    for (const std::string& font : it->second)
      if (tryFont(font)) return best;
  for (const std::string& font : chain.fallbacks)
    if (tryFont(font)) return best;
  return best;
}

bool FontCatalog::Covers(std::string_view font, std::string_view text, std::vector<char32_t>* missing) {
  FontCatalogState& s = CatalogState();
  const FontFile& f = File(s, font);
  bool all = true;
  for (char32_t c : DecodeUtf8(text)) {
    if (Has(f, c)) continue;
    all = false;
    // Without a list to fill, one missing character settles the answer.
    if (!missing) return false;
    // The search keeps each character once. It also covers whatever the caller's list already
    // held, so one list can collect over several texts.
    if (std::find(missing->begin(), missing->end(), c) == missing->end()) missing->push_back(c);
  }
  return all;
}

bool FontCatalog::HasGlyph(std::string_view font, char32_t codePoint) {
  return Has(File(CatalogState(), font), codePoint);
}

void FontCatalog::SetLanguage(std::string_view language) {
  FontCatalogState& s = CatalogState();
  // Setting the same language again leaves the generation alone, so cached resolutions stay
  // usable.
  if (s.language == language) return;
  s.language = std::string(language);
  ++s.generation;
}

uint64_t FontCatalog::generation() { return CatalogState().generation; }

std::string FontCatalog::DefaultFont() { return CatalogState().defaultFont; }

}  // namespace engine
