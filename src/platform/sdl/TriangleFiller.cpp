/*
 * Rasterises a triangle one row at a time: the corners are sorted by y, the two edges that cross a
 * row's centre give its left and right ends, and the pixels between them are blended as one span.
 * The clip is first cut down to the surface, so a span never writes outside the pixel buffer. No
 * state is kept between calls.
 */
#include "platform/sdl/TriangleFiller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// x / 255 for 0 <= x <= 255 * 255, rounded.
inline uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Each sum handed to Div255 is at most 255 * 255, because the two weights add up to 255. White at
// alpha 128 over a channel of 0 gives 255 * 128 = 32640, which rounds to 128. An opaque colour
// needs no reading of the old pixels, so it is simply copied.
void BlendSpan(uint8_t* p, int count, SDL_Color c) {
  if (c.a == 255) {
    uint32_t word;
    const uint8_t bytes[4] = {c.r, c.g, c.b, 255};
    std::memcpy(&word, bytes, 4);
    for (int i = 0; i < count; ++i) std::memcpy(p + 4 * i, &word, 4);
    return;
  }
  const uint32_t a = c.a, ia = 255 - c.a;
  const uint32_t r = c.r * a, g = c.g * a, b = c.b * a, aa = 255 * a;
  for (int i = 0; i < count; ++i, p += 4) {
    p[0] = static_cast<uint8_t>(Div255(r + p[0] * ia));
    p[1] = static_cast<uint8_t>(Div255(g + p[1] * ia));
    p[2] = static_cast<uint8_t>(Div255(b + p[2] * ia));
    p[3] = static_cast<uint8_t>(Div255(aa + p[3] * ia));
  }
}

}  // namespace

void TriangleFiller::Fill(SDL_Surface* surface, const SDL_Rect& clip, Vector2 a, Vector2 b, Vector2 c,
                          SDL_Color color) {
  if (color.a == 0 || !surface) return;
  // Sort by y: a on top.
  if (b.y < a.y) std::swap(a, b);
  if (c.y < a.y) std::swap(a, c);
  if (c.y < b.y) std::swap(b, c);
  const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  // A sorted triangle with a real area has c.y > a.y, which the division for the long edge relies
  // on. NaN passes the first test, hence the second.
  if (std::fabs(area) < 1e-6f || !std::isfinite(area)) return;

  const int x0 = std::max(clip.x, 0);
  const int x1 = std::min(clip.x + clip.w, surface->w);  // exclusive
  const int y0 = std::max(clip.y, 0);
  const int y1 = std::min(clip.y + clip.h, surface->h);
  // Rows whose centre (y + 0.5) is in [a.y, c.y).
  const int rowFirst = std::max(y0, static_cast<int>(std::ceil(a.y - 0.5f)));
  // With a.y = 1.5 and c.y = 3.5 rows 1 and 2 are filled; row 3, centred exactly on c.y, is left
  // to the triangle below.
  const int rowEnd = std::min(y1, static_cast<int>(std::ceil(c.y - 0.5f)));
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  for (int y = rowFirst; y < rowEnd; ++y) {
    const float yc = static_cast<float>(y) + 0.5f;
    // The long edge a-c spans every row; the short one is a-b above b, b-c below.
    const float tLong = (yc - a.y) / (c.y - a.y);
    const float xLong = a.x + (c.x - a.x) * tLong;
    float xShort;
    if (yc < b.y) {
      // Here a.y <= yc < b.y, so a flat top edge never gets to this division; likewise a flat
      // bottom never reaches the one below.
      xShort = a.x + (b.x - a.x) * ((yc - a.y) / (b.y - a.y));
    } else {
      xShort = b.x + (c.x - b.x) * ((yc - b.y) / (c.y - b.y));
    }
    const float left = std::min(xLong, xShort);
    const float right = std::max(xLong, xShort);
    // Pixels whose centre (x + 0.5) is in [left, right).
    const int first = std::max(x0, static_cast<int>(std::ceil(left - 0.5f)));
    const int end = std::min(x1, static_cast<int>(std::ceil(right - 0.5f)));
    if (end <= first) continue;
    BlendSpan(pixels + static_cast<ptrdiff_t>(y) * surface->pitch + static_cast<ptrdiff_t>(first) * 4, end - first,
              color);
  }
}

}  // namespace engine
