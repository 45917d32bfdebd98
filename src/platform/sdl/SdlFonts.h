#pragma once
// The fonts of both backends, by name: "assets/fonts/<name>.ttf", opened once per pixel size.
// An empty name is the default font; a name without a file falls back to the default font with
// one warning naming what was missing. Also the real text measurer for TextMetrics.

#include <SDL2/SDL_ttf.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/Math.h"

namespace engine {

class SdlFonts {
 public:
  static constexpr const char* kDefaultFont = "DejaVuSans";

  explicit SdlFonts(std::filesystem::path fontsDir);
  ~SdlFonts();
  SdlFonts(const SdlFonts&) = delete;
  SdlFonts& operator=(const SdlFonts&) = delete;

  // The font at this pixel size (clamped to 1..512); nullptr only when not even the default
  // font can be read (that is logged once as an error).
  TTF_Font* Get(std::string_view name, int pixelSize);

  // Size of the text laid out as the backends draw it, in the units of `size`; wrapWidth <= 0
  // wraps only at line breaks.
  Vector2 Measure(std::string_view text, std::string_view font, float size, float wrapWidth);

  // Installs Measure as TextMetrics' measurer; the destructor takes it out again.
  void InstallMeasurer();

 private:
  // The bytes of one font file, shared by every size opened from it.
  const std::vector<char>* FileFor(const std::string& name);

  std::filesystem::path dir_;
  bool ttfReady_ = false;
  bool installed_ = false;
  std::map<std::string, std::unique_ptr<std::vector<char>>> files_;  // null: the file is missing
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
  std::set<std::string> warned_;
  bool defaultMissingLogged_ = false;
  std::map<std::string, Vector2> measured_;  // measure results, cleared when it grows large
};

}  // namespace engine
