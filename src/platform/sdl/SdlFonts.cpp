/*
 * Loads font files by name, opens them at pixel sizes and measures text with them. Get goes from
 * the opened fonts to the file bytes and then to the default font, and Measure builds on Get. File
 * bytes, opened fonts and measurements are each kept in a map, and a missing file is remembered
 * too. The opened fonts read from the kept bytes, so those bytes must outlive them.
 */
#include "platform/sdl/SdlFonts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/log/Log.h"
#include "platform/render/TextMetrics.h"

namespace engine {

namespace {

// Where a machine without our assets still finds the same face (Debian's fonts-dejavu-core).
constexpr const char* kSystemDefault = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Null stands for both an unreadable and an empty file, so callers have a single failure to test.
std::unique_ptr<std::vector<char>> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_unique<std::vector<char>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes->empty()) return nullptr;
  return bytes;
}

}  // namespace

SdlFonts::SdlFonts(std::filesystem::path fontsDir) : dir_(std::move(fontsDir)) {
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) Log::Error(std::string("[Fonts] SDL_ttf failed to start: ") + TTF_GetError());
}

// The order matters: the installed measurer captures this object, so it goes first, and fonts must
// be closed while SDL_ttf is still running. The file bytes are members and are freed only after
// this body, when no font reads them.
SdlFonts::~SdlFonts() {
  if (installed_) TextMetrics::Install(nullptr);
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  fonts_.clear();
  if (ttfReady_) TTF_Quit();
}

const std::vector<char>* SdlFonts::FileFor(const std::string& name) {
  auto it = files_.find(name);
  if (it == files_.end()) {
    auto bytes = ReadFile(dir_ / (name + ".ttf"));
    if (!bytes && name == kDefaultFont) bytes = ReadFile(kSystemDefault);
    // A failed read is stored as null, so a missing file is looked for on disk only once.
    it = files_.emplace(name, std::move(bytes)).first;
  }
  return it->second.get();
}

TTF_Font* SdlFonts::Get(std::string_view requested, int pixelSize) {
  if (!ttfReady_) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, 512);
  std::string name = requested.empty() ? std::string(kDefaultFont) : std::string(requested);
  if (auto it = fonts_.find({name, pixelSize}); it != fonts_.end()) return it->second;

  const std::vector<char>* bytes = FileFor(name);
  if (!bytes && name != kDefaultFont) {
    if (warned_.insert(name).second)
      Log::Warning("[Fonts] font '" + name + "' not found in " + dir_.string() + "; using " + kDefaultFont);
    // Recurses at most once, because the name is then the default and this branch is not taken
    // again.
    return Get(kDefaultFont, pixelSize);
  }
  if (!bytes) {
    if (!defaultMissingLogged_) {
      defaultMissingLogged_ = true;
      Log::Error(std::string("[Fonts] default font ") + kDefaultFont + ".ttf not found in " + dir_.string() +
                 "; text is not drawn");
    }
    return nullptr;
  }
  // SDL reads straight from these bytes without copying them; the 1 lets SDL_ttf free the RWops
  // along with the font, or at once if opening fails.
  TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, pixelSize);
  if (!font) {
    // The suffix keeps this warning apart from the one for a missing file, which is stored under
    // the plain name.
    if (warned_.insert(name + "#bad").second)
      Log::Warning("[Fonts] font '" + name + "' cannot be read (" + TTF_GetError() + ")");
    if (name != kDefaultFont) return Get(kDefaultFont, pixelSize);
    return nullptr;
  }
  fonts_[{name, pixelSize}] = font;
  return font;
}

Vector2 SdlFonts::Measure(std::string_view text, std::string_view fontName, float size, float wrapWidth) {
  if (text.empty() || size <= 0) return {0, 0};
  // Small sizes (world units) are measured at 48 px and scaled back, so rounding to whole
  // pixels does not swamp the result.
  const float scale = size >= 6 ? 1.0f : 48.0f / size;
  const int px = static_cast<int>(std::lround(size * scale));
  // At least 1 px, since 0 means no wrapping here and a very narrow width must still wrap.
  const int wrapPx = wrapWidth > 0 ? std::max(1, static_cast<int>(std::floor(wrapWidth * scale))) : 0;

  std::string key;
  key.reserve(text.size() + fontName.size() + 24);
  key.append(fontName).append(1, '\0').append(std::to_string(px)).append(1, '\0').append(std::to_string(wrapPx));
  key.append(1, '\0').append(text);
  if (auto it = measured_.find(key); it != measured_.end()) return it->second;

  TTF_Font* font = Get(fontName, px);
  if (!font) return {0, 0};
  int w = 0, h = 0;
  if (wrapPx > 0) {
    // The same wrapping the renderer uses, so a label sized by this fits what is drawn.
    const std::string s(text);
    if (SDL_Surface* surface = TTF_RenderUTF8_Solid_Wrapped(font, s.c_str(), SDL_Color{255, 255, 255, 255}, wrapPx)) {
      w = surface->w;
      h = surface->h;
      SDL_FreeSurface(surface);
    }
  } else {
    // Empty lines have no width but still count towards the height: "a\n" makes two lines.
    int lines = 0;
    size_t start = 0;
    while (true) {
      const size_t end = std::min(text.find('\n', start), text.size());
      const std::string line(text.substr(start, end - start));
      int lw = 0, lh = 0;
      if (!line.empty()) TTF_SizeUTF8(font, line.c_str(), &lw, &lh);
      w = std::max(w, lw);
      ++lines;
      if (end >= text.size()) break;
      start = end + 1;
    }
    h = lines * TTF_FontLineSkip(font);
  }
  const Vector2 result{static_cast<float>(w) / scale, static_cast<float>(h) / scale};
  if (measured_.size() > 2048) measured_.clear();
  measured_.emplace(std::move(key), result);
  return result;
}

void SdlFonts::InstallMeasurer() {
  installed_ = true;
  TextMetrics::Install([this](std::string_view text, std::string_view font, float size, float wrapWidth) {
    return Measure(text, font, size, wrapWidth);
  });
}

}  // namespace engine
