/*
 * Paints a FrameScript onto an off-screen surface in a single pass. Pictures are decoded into
 * textures up front, in script order, so an item's picture number is also its place in the texture
 * list; text textures are appended behind them while the items are drawn. The font is read at the
 * first text item, so a script without texts needs no font file. A single Sdl object owns the SDL
 * handles, and its destructor frees them on each early return as well as at the end.
 */
#include "BareSdlFrame.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace peer {

namespace {

// Learns the size by seeking to the end and replaces whatever `out` held. An empty file counts as
// a failure, and so does a short read, after which `out` may be partly filled.
bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  out.resize(size > 0 ? static_cast<size_t>(size) : 0);
  const bool ok = size > 0 && std::fread(out.data(), 1, out.size(), f) == out.size();
  std::fclose(f);
  return ok;
}

// Frees in the reverse order of dependence: textures belong to the renderer, and the renderer
// draws into the surface. Destroying a renderer also destroys its textures, so doing that first
// would leave the list full of dead pointers.
struct Sdl {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::vector<SDL_Texture*> textures;
  ~Sdl() {
    for (SDL_Texture* t : textures)
      if (t) SDL_DestroyTexture(t);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
};

SDL_Texture* Upload(SDL_Renderer* renderer, const unsigned char* rgba, int width, int height) {
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!t) return nullptr;
  // The last argument is the row length in bytes: four per pixel without padding, so a picture 10
  // pixels wide has rows of 40.
  SDL_UpdateTexture(t, nullptr, rgba, width * 4);
  // Blending makes the alpha count; without it a text would cover its whole rectangle in solid
  // colour.
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

// One line of text in the font at `pixels` em, as a white picture whose alpha is the coverage.
SDL_Texture* RenderText(SDL_Renderer* renderer, const stbtt_fontinfo& font, const ScriptItem& item, int& width,
                        int& height) {
  // Turns font units into pixels, so all metrics below are multiplied by it.
  const float scale = stbtt_ScaleForMappingEmToPixels(&font, static_cast<float>(item.pixelSize));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  // Font metrics count upwards from the baseline, so the descent is normally negative. With ascent
  // 1900, descent -500 and scale 0.01 the baseline is at row 19 and the height is 19 + 5 = 24.
  const int baseline = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale));
  height = baseline + static_cast<int>(std::ceil(static_cast<float>(-descent) * scale));
  // The code points of the UTF-8 text (the demo's are ASCII; others count as one byte each).
  std::vector<int> codepoints(item.text.begin(), item.text.end());
  // The first pass only measures. The drawing pass below has to add the same advances and kerning,
  // or the glyphs would drift out of the measured width.
  float x = 0;
  for (size_t i = 0; i < codepoints.size(); ++i) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font, codepoints[i], &advance, &bearing);
    x += static_cast<float>(advance) * scale;
    if (i + 1 < codepoints.size())
      x += static_cast<float>(stbtt_GetCodepointKernAdvance(&font, codepoints[i], codepoints[i + 1])) * scale;
  }
  // One spare column is added, so x = 41.2 gives 43. An empty text gives 1, which the next line
  // turns into a null result.
  width = static_cast<int>(std::ceil(x)) + 1;
  if (width <= 1 || height <= 0) return nullptr;
  std::vector<unsigned char> coverage(static_cast<size_t>(width) * static_cast<size_t>(height));
  x = 0;
  for (size_t i = 0; i < codepoints.size(); ++i) {
    int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointHMetrics(&font, codepoints[i], &advance, &bearing);
    // Glyphs are rasterised at their fractional position: at x = 12.25 the shift is 0.25, and the
    // whole 12 goes into `left`.
    const float shift = x - std::floor(x);
    stbtt_GetCodepointBitmapBoxSubpixel(&font, codepoints[i], scale, scale, shift, 0, &x0, &y0, &x1, &y1);
    const int left = static_cast<int>(std::floor(x)) + x0, top = baseline + y0;
    // A glyph that does not fit wholly inside the picture is left out, which keeps the rasteriser
    // within `coverage`. Characters without ink, such as a space, have an empty box and only move
    // x.
    if (x1 > x0 && y1 > y0 && left >= 0 && top >= 0 && left + (x1 - x0) <= width && top + (y1 - y0) <= height)
      stbtt_MakeCodepointBitmapSubpixel(&font, &coverage[static_cast<size_t>(top) * width + left], x1 - x0, y1 - y0,
                                        width, scale, scale, shift, 0, codepoints[i]);
    x += static_cast<float>(advance) * scale;
    if (i + 1 < codepoints.size())
      x += static_cast<float>(stbtt_GetCodepointKernAdvance(&font, codepoints[i], codepoints[i + 1])) * scale;
  }
  std::vector<unsigned char> rgba(coverage.size() * 4);
  for (size_t i = 0; i < coverage.size(); ++i) {
    rgba[i * 4 + 0] = 255;
    rgba[i * 4 + 1] = 255;
    rgba[i * 4 + 2] = 255;
    rgba[i * 4 + 3] = coverage[i];
  }
  SDL_Texture* t = Upload(renderer, rgba.data(), width, height);
  // The modulation multiplies white by the item's colour and the coverage by its alpha: coverage
  // 128 with alpha 128 comes out near 64.
  if (t) SDL_SetTextureColorMod(t, item.rgba[0], item.rgba[1], item.rgba[2]), SDL_SetTextureAlphaMod(t, item.rgba[3]);
  return t;
}

}  // namespace

bool DrawBareSdlFrame(const FrameScript& script, std::string& error, uint64_t* checksum, const char* bmp) {
  Sdl sdl;
  sdl.surface = SDL_CreateRGBSurfaceWithFormat(0, script.width, script.height, 32, SDL_PIXELFORMAT_RGBA32);
  if (sdl.surface) sdl.renderer = SDL_CreateSoftwareRenderer(sdl.surface);
  if (!sdl.renderer) {
    error = std::string("no software renderer: ") + SDL_GetError();
    return false;
  }
  std::vector<unsigned char> bytes;
  for (const std::string& file : script.pictures) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = nullptr;
    // Four channels are requested whatever the file has, because Upload expects four bytes per
    // pixel. `pixels` stays null after a failed read or a failed decode, so one check covers both.
    if (ReadFile(file, bytes))
      pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) {
      error = file + ": cannot be read as PNG";
      return false;
    }
    // Pushed even when null, so that later pictures keep their numbers.
    sdl.textures.push_back(Upload(sdl.renderer, pixels, w, h));
    stbi_image_free(pixels);
  }
  // Declared outside the loop because stbtt_fontinfo keeps pointing into these bytes for as long
  // as texts are rendered.
  std::vector<unsigned char> fontBytes;
  stbtt_fontinfo font{};
  bool fontRead = false;

  SDL_SetRenderDrawColor(sdl.renderer, script.background[0], script.background[1], script.background[2],
                         script.background[3]);
  SDL_RenderClear(sdl.renderer);
  std::vector<SDL_Vertex> vertices;
  for (const ScriptItem& item : script.items) {
    // The clip rectangle stays set on the renderer, so an unclipped item has to reset it or it
    // would inherit the one before.
    if (item.clipped) {
      const SDL_Rect clip{item.clip[0], item.clip[1], item.clip[2], item.clip[3]};
      SDL_RenderSetClipRect(sdl.renderer, &clip);
    } else {
      SDL_RenderSetClipRect(sdl.renderer, nullptr);
    }
    if (item.kind == ScriptItem::Kind::Text) {
      if (!fontRead) {
        if (!ReadFile(script.font, fontBytes) || !stbtt_InitFont(&font, fontBytes.data(), 0)) {
          error = script.font + ": cannot be read as a font";
          return false;
        }
        fontRead = true;
      }
      int w = 0, h = 0;
      SDL_Texture* text = RenderText(sdl.renderer, font, item, w, h);
      // A text with nothing to draw is skipped and does not fail the frame.
      if (!text) continue;
      sdl.textures.push_back(text);
      const SDL_Rect where{item.left, item.top, w, h};
      SDL_RenderCopy(sdl.renderer, text, nullptr, &where);
      continue;
    }
    vertices.clear();
    for (const ScriptVertex& v : item.vertices)
      vertices.push_back({{v.x, v.y}, {v.r, v.g, v.b, v.a}, {v.u, v.v}});
    SDL_Texture* texture = item.picture >= 0 ? sdl.textures[static_cast<size_t>(item.picture)] : nullptr;
    SDL_RenderGeometry(sdl.renderer, texture, vertices.data(), static_cast<int>(vertices.size()), item.indices.data(),
                       static_cast<int>(item.indices.size()));
  }
  // SDL may queue draw calls, so they must be carried out before the surface's pixels are read
  // directly.
  SDL_RenderFlush(sdl.renderer);
  if (checksum) {
    uint64_t sum = 0;
    const auto* p = static_cast<const uint32_t*>(sdl.surface->pixels);
    // Samples every 97th pixel: a 540x960 frame has 518400, of which 5345 are added.
    for (int i = 0; i < script.width * script.height; i += 97) sum += p[i];
    *checksum = sum;
  }
  if (bmp && SDL_SaveBMP(sdl.surface, bmp) != 0) {
    error = std::string(bmp) + ": " + SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace peer
