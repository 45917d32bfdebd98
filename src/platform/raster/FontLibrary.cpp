/*
 * Turns strings into coverage bitmaps and sizes with stb_truetype. Render and Measure take the
 * same path: FaceFor finds or loads the face, the text is decoded to code points, and Layout cuts
 * these into lines, so at equal pixel size and wrap width both break a text alike. TextPlacement
 * comes before that for draw commands, giving pixel size, wrap width and position on the surface.
 * Faces, glyph indices and measurements are cached as they are asked for, without locks, so calls
 * on one library must not overlap.
 */
#include "platform/raster/FontLibrary.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/localization/Utf8.h"
#include "platform/log/Log.h"
#include "platform/render/TextMetrics.h"

// The font rasteriser lives in this one file; static linkage keeps its symbols private.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

namespace {

// Where a machine without our assets still finds the same face (Debian's fonts-dejavu-core).
constexpr const char* kSystemDefault = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The whole file in one read; empty when it cannot be read.
std::vector<unsigned char> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  // The stream was opened at its end, so tellg gave the size; its failure value, -1, leaves here
  // together with empty files.
  if (size <= 0) return {};
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
  return bytes;
}

}  // namespace

// One loaded font. stb_truetype keeps a pointer into the data it is given, so bytes must stay
// unchanged for as long as info is used.
struct FontLibrary::Face {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;  // font units
  std::map<uint32_t, int> glyphs;            // code point -> glyph index

  // A code point the font lacks gets index 0, the font's missing-glyph shape. Indices are
  // therefore never negative, which leaves -1 free to mean "no glyph" in Layout and Render.
  int Glyph(uint32_t cp) {
    auto it = glyphs.find(cp);
    if (it == glyphs.end()) it = glyphs.emplace(cp, stbtt_FindGlyphIndex(&info, static_cast<int>(cp))).first;
    return it->second;
  }
  // Kerning belongs to a pair, so the glyph that follows is needed; -1 stands for the end of a
  // line and adds none.
  float Advance(int glyph, int next, float scale) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    const int kern = next >= 0 ? stbtt_GetGlyphKernAdvance(&info, glyph, next) : 0;
    return static_cast<float>(advance + kern) * scale;
  }
};

TextPlacement TextPlacement::Of(const DrawCommand& command, const FrameView& view) {
  const TextRun& run = command.text;
  TextPlacement p;
  p.box = run.rect;
  float px = run.size;
  if (!command.screenSpace) {
    // World y points up and surface y down, so the box's top edge, y + height, becomes its y on
    // the surface.
    const Vector2 topLeft = view.WorldToScreen({p.box.x, p.box.y + p.box.height});
    p.box = {topLeft.x, topLeft.y, p.box.width * view.pixelsPerUnit, p.box.height * view.pixelsPerUnit};
    px = run.size * view.pixelsPerUnit;
  }
  // Capped before rounding so that the conversion to int cannot overflow; an infinite or NaN size
  // becomes 0, which counts as too small to draw.
  p.pixelSize = std::isfinite(px) ? static_cast<int>(std::lround(std::min(px, 4096.0f))) : 0;
  p.wrapWidth = run.wrap && p.box.width >= 1 ? static_cast<int>(std::floor(std::min(p.box.width, 65536.0f))) : 0;
  // The alignment value counts row by row, three to a row: 5 gives column 2 and row 1,
  // right-aligned at middle height.
  p.column = static_cast<int>(run.align) % 3;
  p.row = static_cast<int>(run.align) / 3;
  p.align = p.column == 0 ? LineAlign::Left : p.column == 1 ? LineAlign::Center : LineAlign::Right;
  return p;
}

// The zero bytes keep neighbouring fields apart: without them size 1 with wrap 23 and size 12 with
// wrap 3 would both read "123". The row is left out because it only moves the finished bitmap.
void TextPlacement::Key(const TextRun& run, std::string& out) const {
  out.clear();
  out.append(run.font).append(1, '\0').append(std::to_string(pixelSize)).append(1, '\0');
  out.append(std::to_string(wrapWidth)).append(1, '\0').append(std::to_string(column)).append(1, '\0');
  out.append(run.text);
}

// Column 0, 1 or 2 puts none, half or all of the spare width on the left. A 40 px text centred in
// a 100 px box at x 10 starts at 10 + 60 * 0.5 = 40.
int TextPlacement::Left(int width) const {
  return static_cast<int>(std::round(box.x + (box.width - static_cast<float>(width)) * 0.5f * static_cast<float>(column)));
}

int TextPlacement::Top(int height) const {
  return static_cast<int>(std::round(box.y + (box.height - static_cast<float>(height)) * 0.5f * static_cast<float>(row)));
}

FontLibrary::FontLibrary(std::filesystem::path fontsDir) : dir_(std::move(fontsDir)) {}

// The installed measurer captures this object, so it has to go first. A library that installed
// none leaves TextMetrics alone.
FontLibrary::~FontLibrary() {
  if (installed_) TextMetrics::Install(nullptr);
}

// Failures are cached as null, so a missing file is searched for once. The fallback calls this
// method again with the default name, which cannot recurse further.
FontLibrary::Face* FontLibrary::FaceFor(std::string_view requested) {
  const std::string name = requested.empty() ? std::string(kDefaultFont) : std::string(requested);
  auto it = faces_.find(name);
  if (it == faces_.end()) {
    std::vector<unsigned char> bytes;
    const std::filesystem::path asGiven = dir_ / name;
    for (const char* ext : {".ttf", ".otf", ".ttc"}) {
      if (!bytes.empty()) break;
      // The extension is added to the whole name, so "A.ttf" is first sought as "A.ttf.ttf" and
      // only afterwards as given.
      bytes = ReadFile(dir_ / (name + ext));
    }
    if (bytes.empty() && asGiven.has_extension()) bytes = ReadFile(asGiven);
    if (bytes.empty() && name == kDefaultFont) bytes = ReadFile(kSystemDefault);
    std::unique_ptr<Face> face;
    if (!bytes.empty()) {
      face = std::make_unique<Face>();
      face->bytes = std::move(bytes);
      // Index 0 picks the first font of a collection; a negative offset means the data is no font.
      const int offset = stbtt_GetFontOffsetForIndex(face->bytes.data(), 0);
      if (offset < 0 || !stbtt_InitFont(&face->info, face->bytes.data(), offset)) {
        // The suffix keeps this entry apart from the fallback warning's, so an unreadable font can
        // log both.
        if (warned_.insert(name + "#bad").second) Log::Warning("[Fonts] font '" + name + "' cannot be read");
        face.reset();
      } else {
        stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
      }
    }
    it = faces_.emplace(name, std::move(face)).first;
  }
  if (it->second) return it->second.get();
  if (name != kDefaultFont) {
    if (warned_.insert(name).second)
      Log::Warning("[Fonts] font '" + name + "' not found in " + dir_.string() + "; using " + kDefaultFont);
    return FaceFor(kDefaultFont);
  }
  if (!defaultMissingLogged_) {
    defaultMissingLogged_ = true;
    Log::Error(std::string("[Fonts] default font ") + kDefaultFont + ".ttf not found in " + dir_.string() +
               "; text is not drawn");
  }
  return nullptr;
}

float FontLibrary::LineSkip(const Face& face, float scale) const {
  return std::round(static_cast<float>(face.ascent - face.descent + face.lineGap) * scale);
}

// Gives half-open ranges into text, at least one even for an empty string. A text ending in a line
// break yields an empty last line, which counts towards the height.
std::vector<FontLibrary::Line> FontLibrary::Layout(Face& face, const std::u32string& text, float scale,
                                                   float wrapWidth) {
  // Ranges are measured afresh rather than summed from pieces, since a sum would miss the kerning
  // where pieces meet.
  auto widthOf = [&](size_t begin, size_t end) {
    float w = 0;
    int glyph = -1;
    for (size_t i = begin; i < end; ++i) {
      const int next = face.Glyph(text[i]);
      if (glyph >= 0) w += face.Advance(glyph, next, scale);
      glyph = next;
    }
    if (glyph >= 0) w += face.Advance(glyph, -1, scale);
    return w;
  };
  std::vector<Line> lines;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(text.find(U'\n', start), text.size());
    const float whole = widthOf(start, end);
    if (wrapWidth <= 0 || whole <= wrapWidth) {
      lines.push_back({start, end, whole});
    } else {
      // Greedy: as many words as fit; a word wider than the box on its own (a sentence of
      // CJK text, which has no spaces) is broken where it reaches the edge.
      size_t lineBegin = start, lineEnd = start;
      size_t w = start;
      while (w < end) {
        size_t wordEnd = text.find(U' ', w);
        if (wordEnd == std::u32string::npos || wordEnd > end) wordEnd = end;
        // Breaks only when the line already holds a word. With 10 px per character and a wrap of
        // 50, "aa bb cc" keeps "aa bb" (50) and moves "cc" down, as all three need 80.
        if (lineEnd > lineBegin && widthOf(lineBegin, wordEnd) > wrapWidth) {
          lines.push_back({lineBegin, lineEnd, widthOf(lineBegin, lineEnd)});
          lineBegin = w;
        }
        // Each piece takes at least one code point, even if that is wider than the box, so the
        // loop always advances. The remainder stays open for the next word to join.
        while (wordEnd - lineBegin > 1 && widthOf(lineBegin, wordEnd) > wrapWidth) {
          size_t fits = lineBegin + 1;
          while (fits + 1 <= wordEnd && widthOf(lineBegin, fits + 1) <= wrapWidth) ++fits;
          lines.push_back({lineBegin, fits, widthOf(lineBegin, fits)});
          lineBegin = fits;
        }
        lineEnd = wordEnd;
        w = wordEnd + 1;
        while (w < end && text[w] == U' ') ++w;  // spaces at a break are dropped
      }
      lines.push_back({lineBegin, lineEnd, widthOf(lineBegin, lineEnd)});
    }
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

TextBitmap FontLibrary::Render(std::string_view text, std::string_view font, int pixelSize, int wrapWidth,
                               LineAlign align) {
  TextBitmap out;
  if (text.empty()) return out;
  Face* face = FaceFor(font);
  if (!face) return out;
  pixelSize = std::clamp(pixelSize, 1, 512);
  const float scale = stbtt_ScaleForMappingEmToPixels(&face->info, static_cast<float>(pixelSize));
  const std::vector<char32_t> decoded = DecodeUtf8(text);
  const std::u32string codePoints(decoded.begin(), decoded.end());
  const std::vector<Line> lines = Layout(*face, codePoints, scale, static_cast<float>(wrapWidth));
  float widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  const float skip = LineSkip(*face, scale);
  out.width = static_cast<int>(std::ceil(widest));
  out.height = static_cast<int>(skip) * static_cast<int>(lines.size());
  // A fresh bitmap, so that one non-zero dimension is not returned without pixels.
  if (out.width <= 0 || out.height <= 0) return {};
  out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);

  std::vector<unsigned char> glyphPixels;
  const float ascent = std::round(static_cast<float>(face->ascent) * scale);
  for (size_t n = 0; n < lines.size(); ++n) {
    const Line& line = lines[n];
    float pen = 0;
    if (align == LineAlign::Center) pen = std::floor((widest - line.width) * 0.5f);
    if (align == LineAlign::Right) pen = std::floor(widest - line.width);
    const int baseline = static_cast<int>(static_cast<float>(n) * skip + ascent);
    size_t i = line.begin;
    int glyph = i < line.end ? face->Glyph(codePoints[i++]) : -1;
    while (glyph >= 0) {
      const int next = i < line.end ? face->Glyph(codePoints[i++]) : -1;
      const float whole = std::floor(pen);
      // The pen's fraction goes into the rasteriser and its whole part into the position: 12.75
      // draws at pixel 12 with a shift of 0.75, which keeps spacing even.
      const float shift = pen - whole;
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetGlyphBitmapBoxSubpixel(&face->info, glyph, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
      const int gw = x1 - x0, gh = y1 - y0;
      if (gw > 0 && gh > 0) {
        glyphPixels.assign(static_cast<size_t>(gw) * static_cast<size_t>(gh), 0);
        stbtt_MakeGlyphBitmapSubpixel(&face->info, glyphPixels.data(), gw, gh, gw, scale, scale, shift, 0, glyph);
        const int ox = static_cast<int>(whole) + x0, oy = baseline + y0;
        // Glyph parts outside the bitmap are cut: with oy at -2 the copy starts at the glyph's row
        // 2.
        for (int y = std::max(0, -oy); y < gh && oy + y < out.height; ++y) {
          uint8_t* dst = out.coverage.data() + static_cast<size_t>(oy + y) * static_cast<size_t>(out.width);
          const unsigned char* src = glyphPixels.data() + static_cast<size_t>(y) * static_cast<size_t>(gw);
          for (int x = std::max(0, -ox); x < gw && ox + x < out.width; ++x)
            dst[ox + x] = std::max(dst[ox + x], static_cast<uint8_t>(src[x]));  // overlapping glyphs
        }
      }
      pen += face->Advance(glyph, next, scale);
      glyph = next;
    }
  }
  return out;
}

Vector2 FontLibrary::Measure(std::string_view text, std::string_view font, float size, float wrapWidth) {
  if (text.empty() || size <= 0) return {0, 0};
  // Small sizes (world units) are measured at 48 px and scaled back, so rounding to whole
  // pixels does not swamp the result.
  const float factor = size >= 6 ? 1.0f : 48.0f / size;
  // Size 0.5 has factor 96 and is laid out at 48 px; a wrap width of 3 becomes 288. The upper
  // limit matches Render's.
  const int px = std::clamp(static_cast<int>(std::lround(size * factor)), 1, 512);
  // A positive wrap width stays at least 1, because 0 would turn wrapping off.
  const int wrapPx = wrapWidth > 0 ? std::max(1, static_cast<int>(std::floor(wrapWidth * factor))) : 0;

  std::string key;
  key.reserve(text.size() + font.size() + 24);
  key.append(font).append(1, '\0').append(std::to_string(px)).append(1, '\0').append(std::to_string(wrapPx));
  key.append(1, '\0').append(text);
  if (auto it = measured_.find(key); it != measured_.end()) return it->second;

  Face* face = FaceFor(font);
  if (!face) return {0, 0};
  const float scale = stbtt_ScaleForMappingEmToPixels(&face->info, static_cast<float>(px));
  const std::vector<char32_t> decoded = DecodeUtf8(text);
  const std::vector<Line> lines =
      Layout(*face, std::u32string(decoded.begin(), decoded.end()), scale, static_cast<float>(wrapPx));
  float widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  const Vector2 result{std::ceil(widest) / factor, LineSkip(*face, scale) * static_cast<float>(lines.size()) / factor};
  // Emptying the whole cache is harmless to callers, who hold copies of the results.
  if (measured_.size() > 2048) measured_.clear();
  measured_.emplace(std::move(key), result);
  return result;
}

void FontLibrary::InstallMeasurer() {
  installed_ = true;
  TextMetrics::Install([this](std::string_view text, std::string_view font, float size, float wrapWidth) {
    return Measure(text, font, size, wrapWidth);
  });
}

}  // namespace engine
