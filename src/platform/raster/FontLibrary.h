#pragma once
// The game's fonts and text layout, through stb_truetype: one code for the headless runner,
// the window (which uploads the result as a texture) and the browser build, so a label wraps
// and measures the same everywhere.
//
// Fonts are looked up by path under the fonts folder: a label's font "NotoSansSC" is
// "<fonts>/NotoSansSC.ttf" (or .otf, .ttc, or the name as given when it has an extension). An
// empty name is the default font; a name without a readable file falls back to the default
// with one warning naming what was missing.
//
// Layout: lines break at '\n' and, with a wrap width, greedily between words; each line is
// aligned left, centred or right inside the widest line; lines are one line skip of the font
// apart (ascent - descent + line gap). A font size is its em in pixels.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/RenderBackend.h"

namespace engine {

// A laid-out text as coverage, one byte per pixel (0 empty .. 255 covered), rows top first.
struct TextBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
  bool empty() const { return width <= 0 || height <= 0; }
};

// How a run's lines sit in its bitmap horizontally.
enum class LineAlign { Left, Center, Right };

// Where a text command lands on the surface and how it is laid out, the same for every
// backend: world text is given in world units with its box's (x, y) at the bottom-left corner.
struct TextPlacement {
  Rect box;           // surface pixels
  int pixelSize = 0;  // < 1: too small to draw
  int wrapWidth = 0;  // 0: no wrapping
  int column = 0;     // 0 left, 1 centre, 2 right
  int row = 0;        // 0 upper, 1 middle, 2 lower
  LineAlign align = LineAlign::Left;

  static TextPlacement Of(const DrawCommand& command, const FrameView& view);
  // The cache key of the laid-out text (font, size, wrap, alignment, text).
  void Key(const TextRun& run, std::string& out) const;
  // Top-left pixel of a laid-out text of this size in the box.
  int Left(int width) const;
  int Top(int height) const;
};

class FontLibrary {
 public:
  static constexpr const char* kDefaultFont = "DejaVuSans";

  explicit FontLibrary(std::filesystem::path fontsDir);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The text at this pixel size (1..512), wrapped at wrapWidth pixels (<= 0: only at line
  // breaks). Empty when there is nothing to draw or not even the default font can be read
  // (logged once).
  TextBitmap Render(std::string_view text, std::string_view font, int pixelSize, int wrapWidth, LineAlign align);

  // The size Render would give, in the units of `size` (pixels or world units).
  Vector2 Measure(std::string_view text, std::string_view font, float size, float wrapWidth);

  // Installs Measure as TextMetrics' measurer; the destructor takes it out again.
  void InstallMeasurer();

 private:
  struct Face;
  struct Line {
    size_t begin = 0, end = 0;  // code points of the text
    float width = 0;            // pixels
  };
  Face* FaceFor(std::string_view requested);
  static std::vector<Line> Layout(Face& face, const std::u32string& text, float scale, float wrapWidth);
  float LineSkip(const Face& face, float scale) const;

  std::filesystem::path dir_;
  bool installed_ = false;
  std::map<std::string, std::unique_ptr<Face>, std::less<>> faces_;  // null: no readable file
  std::set<std::string, std::less<>> warned_;
  bool defaultMissingLogged_ = false;
  std::map<std::string, Vector2, std::less<>> measured_;  // cleared when it grows large
};

}  // namespace engine
