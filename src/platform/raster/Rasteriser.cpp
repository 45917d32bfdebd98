#include "platform/raster/Rasteriser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/render/PngWriter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define LUMORA_RASTER_SSE2 1
#endif
// On x86-64, where the machine has AVX2 (asked once at start), the blend of stored words goes
// eight pixels at a time, with the same integer steps.
#if defined(__x86_64__) && defined(__GNUC__) && LUMORA_RASTER_SSE2
#include <immintrin.h>
#define LUMORA_RASTER_AVX2 1
#endif

namespace engine {
namespace {

constexpr int64_t kEvictAfterFrames = 180;
constexpr uint32_t kRB = 0x00FF00FFu;  // the red and blue lanes of a pixel word
constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t Channel(float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

uint32_t Word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }
uint32_t Word(Color c) { return Word(Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)); }

// x / 255 rounded, for 0 <= x <= 255 * 255.
inline uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// The same on both 16-bit lanes of a pair word.
inline uint32_t Div255Lanes(uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & kRB)) >> 8) & kRB;
}

// src over dst with src's alpha; src's own alpha byte is ignored for the colour.
inline uint32_t Blend(uint32_t dst, uint32_t src, uint32_t a) {
  const uint32_t ia = 255 - a;
  const uint32_t s = src | kOpaque;  // the alpha lane then works out a + dst.a * (1 - a)
  const uint32_t rb = Div255Lanes((s & kRB) * a + (dst & kRB) * ia);
  const uint32_t ga = Div255Lanes(((s >> 8) & kRB) * a + ((dst >> 8) & kRB) * ia);
  return rb | (ga << 8);
}

inline void Put(uint32_t& dst, uint32_t src) {
  const uint32_t a = src >> 24;
  if (a == 255) {
    dst = src;
  } else if (a != 0) {
    dst = Blend(dst, src, a);
  }
}

// Between two pixels by f / 256 of the way (0 <= f <= 255).
inline uint32_t Lerp(uint32_t p, uint32_t q, uint32_t f) {
  const uint32_t g = 256 - f;
  const uint32_t rb = (((p & kRB) * g + (q & kRB) * f) >> 8) & kRB;
  const uint32_t ga = ((((p >> 8) & kRB) * g + ((q >> 8) & kRB) * f) >> 8) & kRB;
  return rb | (ga << 8);
}

// The picture times a colour, channel by channel.
inline uint32_t Modulate(uint32_t t, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return Div255((t & 0xFF) * r) | (Div255(((t >> 8) & 0xFF) * g) << 8) | (Div255(((t >> 16) & 0xFF) * b) << 16) |
         (Div255((t >> 24) * a) << 24);
}

inline uint32_t Load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A picture as the sampler reads it.
struct Texels {
  const uint8_t* data = nullptr;
  int width = 0, height = 0;
  size_t stride = 0;  // bytes
  // Bilinear at 16.16 texel coordinates, texel centres on whole numbers. With kInside the
  // caller knows x..x+1 and y..y+1 lie inside the picture; otherwise they are clamped to its
  // edges.
  template <bool kInside>
  uint32_t Sample(int32_t u, int32_t v) const {
    const uint32_t fx = (static_cast<uint32_t>(u) >> 8) & 0xFF, fy = (static_cast<uint32_t>(v) >> 8) & 0xFF;
    const uint8_t *p00, *p10, *p01, *p11;
    if (kInside) {
      p00 = data + static_cast<size_t>(v >> 16) * stride + static_cast<size_t>(u >> 16) * 4;
      if ((fx | fy) == 0) return Load(p00);
      p10 = p00 + 4;
      p01 = p00 + stride;
      p11 = p01 + 4;
    } else {
      const int x = u >> 16, y = v >> 16;
      const size_t x0 = static_cast<size_t>(std::clamp(x, 0, width - 1)) * 4;
      const size_t x1 = static_cast<size_t>(std::clamp(x + 1, 0, width - 1)) * 4;
      const uint8_t* r0 = data + static_cast<size_t>(std::clamp(y, 0, height - 1)) * stride;
      const uint8_t* r1 = data + static_cast<size_t>(std::clamp(y + 1, 0, height - 1)) * stride;
      p00 = r0 + x0, p10 = r0 + x1, p01 = r1 + x0, p11 = r1 + x1;
    }
    const uint32_t a = Load(p00), b = Load(p10), c = Load(p01), d = Load(p11);
    if (((a | b | c | d) >> 24) == 0) return 0;  // nothing to see here (a mask's hidden part)
    return Lerp(Lerp(a, b, fx), Lerp(c, d, fx), fy);
  }
};

#if LUMORA_RASTER_SSE2
// The same integer steps as the scalar helpers above, on 16-bit lanes (two pixels, four
// channels each): every product stays below 65536, so the results are identical.
inline __m128i Div255x8(__m128i x) {
  const __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i Widen(const uint32_t* twoPixels) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(twoPixels)), _mm_setzero_si128());
}

// Blend for two pixels: alpha 0 keeps the pixel below, 255 replaces it, as Put does.
inline __m128i BlendPair(__m128i dst, __m128i src) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
  const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
  const __m128i s = _mm_or_si128(src, _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255));
  return Div255x8(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(dst, ia)));
}

inline void PutPair(uint32_t* dst, __m128i src) {
  const __m128i out = BlendPair(Widen(dst), src);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(out, out));
}

// Texel a at (x, y), b at (x + 1, y), c and d the row below: Lerp(Lerp(a, b, fx), Lerp(c, d, fx), fy)
// for two pixels p and q at once; `fractions` holds fx, fy of p, then of q, in its first four
// 16-bit lanes.
inline __m128i BilinearPair(__m128i p, __m128i q, __m128i fractions) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i left = _mm_unpacklo_epi64(p, q), right = _mm_unpackhi_epi64(p, q);  // a c of p, q; b d
  const __m128i fp = _mm_shuffle_epi32(_mm_shufflelo_epi16(fractions, 0x00), 0x00);
  const __m128i fq = _mm_shuffle_epi32(_mm_shufflelo_epi16(fractions, 0xAA), 0x00);
  const __m128i fy = _mm_shuffle_epi32(_mm_shufflelo_epi16(fractions, 0xF5), 0x50);  // fy of p x4, of q x4
  // x (256 - f) + y f as x 256 + (y - x) f: the sum lies in 0..65280, so 16-bit wrap-around
  // on the way gives it exactly.
  auto lerp = [](__m128i x, __m128i y, __m128i f) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(x, 8), _mm_mullo_epi16(_mm_sub_epi16(y, x), f)), 8);
  };
  const __m128i hp = lerp(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(right, zero), fp);
  const __m128i hq = lerp(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(right, zero), fq);
  return lerp(_mm_unpacklo_epi64(hp, hq), _mm_unpackhi_epi64(hp, hq), fy);
}

// The four texels around a point well inside the picture, as a c b d.
inline __m128i Quad(const uint8_t* p00, size_t stride) {
  return _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p00)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p00 + stride)));
}

inline __m128i PaintLanes(const uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const short sr = static_cast<short>(r), sg = static_cast<short>(g), sb = static_cast<short>(b),
              sa = static_cast<short>(a);
  return _mm_setr_epi16(sr, sg, sb, sa, sr, sg, sb, sa);
}
#endif

// Where a picture's pixels go: blended over the frame, or kept as they are (a stamp being
// made; what they would blend is then known once and for all).
struct Over {
  static void One(uint32_t& dst, uint32_t src) { Put(dst, src); }
#if LUMORA_RASTER_SSE2
  static void Pair(uint32_t* dst, __m128i src) { PutPair(dst, src); }
#endif
};
struct Keep {
  static void One(uint32_t& dst, uint32_t src) { dst = src; }
#if LUMORA_RASTER_SSE2
  static void Pair(uint32_t* dst, __m128i src) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(src, src));
  }
#endif
};

using ClipBox = Rasteriser::Box;

ClipBox Intersect(const ClipBox& a, const ClipBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
ClipBox Union(const ClipBox& a, const ClipBox& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// One vertex on the surface: pixels, texel coordinates (centres on whole numbers) and colour
// channels 0..255.
struct ScreenVertex {
  float x, y;
  float u, v;
  float r, g, b, a;
};

// An attribute over a triangle: value = base + dx * (x - ax) + dy * (y - ay).
struct Plane {
  double base = 0, dx = 0, dy = 0;
  double At(double x, double y, double ax, double ay) const { return base + dx * (x - ax) + dy * (y - ay); }
};

Plane PlaneOf(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, float ScreenVertex::*f,
              double invArea) {
  const double fb = b.*f - a.*f, fc = c.*f - a.*f;
  const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
  return {a.*f, (fb * cy - fc * by) * invArea, (fc * bx - fb * cx) * invArea};
}

// A coordinate stepped i pixels on, wrapping as the spans' own steps do.
int32_t StepTo(int32_t start, int32_t step, int i) { return static_cast<int32_t>(start + int64_t{step} * i); }

int32_t Fixed(double v) { return static_cast<int32_t>(std::llround(std::clamp(v, -32000.0, 32000.0) * 65536.0)); }

// What one triangle command draws with: its picture (or none) and its colour.
struct Paint {
  const Texels* texels = nullptr;
  bool uniform = true;  // one colour for the whole command
  uint32_t r = 255, g = 255, b = 255, a = 255;
  bool white() const { return r == 255 && g == 255 && b == 255; }
};

// ceil for values well inside the int range, without the library call's care for the rest.
inline int Ceil(float v) {
  const int i = static_cast<int>(v);
  return i + (v > static_cast<float>(i) ? 1 : 0);
}

// Calls span(y, first, end, start) for every row of pixels whose centres lie inside the
// triangle and the clip: `start` is where the row would begin with the clip's left side at
// `left` instead (the command's own clip, when the clip is one damaged part of it), so what a
// pixel samples does not depend on which part of the surface is being drawn.
template <class SpanFn>
void Scan(ScreenVertex a, ScreenVertex b, ScreenVertex c, const ClipBox& clip, int left, SpanFn&& span) {
  if (b.y < a.y) std::swap(a, b);
  if (c.y < a.y) std::swap(a, c);
  if (c.y < b.y) std::swap(b, c);
  // Far outside the surface the rows are cut before any conversion to int.
  const float top = std::max(a.y, static_cast<float>(clip.y0) - 1), bottom = std::min(c.y, static_cast<float>(clip.y1) + 1);
  if (!(top < bottom)) return;
  int rowFirst = std::max(clip.y0, Ceil(top - 0.5f));
  int rowEnd = std::min(clip.y1, Ceil(bottom - 0.5f));
  if (rowFirst >= rowEnd) return;
  const float xMin = static_cast<float>(clip.x0) - 1, xMax = static_cast<float>(clip.x1) + 1;
  // A triangle reaching past the sides (a shape zoomed to many screens, cut into a fan of thin
  // triangles) is first cut to the band between them: rows outside the rows of that part have
  // no pixels, and are not stepped through.
  if (std::min({a.x, b.x, c.x}) < xMin || std::max({a.x, b.x, c.x}) > xMax) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    const ScreenVertex* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
      const ScreenVertex& p = *corners[i];
      const ScreenVertex& q = *corners[(i + 1) % 3];
      if (p.x >= xMin && p.x <= xMax) lo = std::min(lo, double{p.y}), hi = std::max(hi, double{p.y});
      for (const float side : {xMin, xMax}) {
        if ((p.x < side) == (q.x < side) || p.x == q.x) continue;
        const double y = p.y + (static_cast<double>(side) - p.x) * (static_cast<double>(q.y) - p.y) /
                                   (static_cast<double>(q.x) - p.x);
        lo = std::min(lo, y), hi = std::max(hi, y);
      }
    }
    if (!(lo <= hi)) return;
    // A row more each way: the rows' own steps are in float.
    rowFirst = std::max(rowFirst, static_cast<int>(std::max(std::floor(lo) - 2, static_cast<double>(clip.y0))));
    rowEnd = std::min(rowEnd, static_cast<int>(std::min(std::ceil(hi) + 2, static_cast<double>(clip.y1))));
    if (rowFirst >= rowEnd) return;
  }
  // x along each edge per row down; the long edge a-c spans every row, the short one is a-b
  // above b and b-c below.
  const float slopeLong = (c.x - a.x) / (c.y - a.y);
  const float slopeTop = b.y > a.y ? (b.x - a.x) / (b.y - a.y) : 0.0f;
  const float slopeBottom = c.y > b.y ? (c.x - b.x) / (c.y - b.y) : 0.0f;
  for (int y = rowFirst; y < rowEnd; ++y) {
    const float yc = static_cast<float>(y) + 0.5f;
    const float xLong = a.x + (yc - a.y) * slopeLong;
    const float xShort = yc < b.y ? a.x + (yc - a.y) * slopeTop : b.x + (yc - b.y) * slopeBottom;
    const float lo = std::min(xLong, xShort);
    const int first = std::max(clip.x0, Ceil(std::max(lo, xMin) - 0.5f));
    const int end = std::min(clip.x1, Ceil(std::min(std::max(xLong, xShort), xMax) - 0.5f));
    if (end > first) span(y, first, end, left == clip.x0 ? first : std::max(left, Ceil(std::max(lo, left - 1.0f) - 0.5f)));
  }
}

// The frame is larger than the caches and a sprite's rows are short: the row below is asked
// for while this one is drawn.
inline void PrefetchBelow(const uint32_t* row, int n, int width) {
  if (width == 0) return;
  for (int i = 0; i < n; i += 16) __builtin_prefetch(row + width + i, 1);
  __builtin_prefetch(row + width + n - 1, 1);
}

// --- Spans -----------------------------------------------------------------------------------

void SolidSpan(uint32_t* row, int n, uint32_t word) {
  const uint32_t a = word >> 24;
  if (a == 255) {
    std::fill(row, row + n, word);
    return;
  }
  // The colour's share is the same for every pixel.
  const uint32_t s = word | kOpaque, ia = 255 - a;
  const uint32_t rbS = (s & kRB) * a, gaS = ((s >> 8) & kRB) * a;
  int i = 0;
#if LUMORA_RASTER_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i share = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s)), zero),
                                        _mm_set1_epi16(static_cast<short>(a)));
  const __m128i rest = _mm_set1_epi16(static_cast<short>(ia));
  for (; i + 4 <= n; i += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i lo = Div255x8(_mm_add_epi16(share, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), rest)));
    const __m128i hi = Div255x8(_mm_add_epi16(share, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), rest)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t d = row[i];
    row[i] = Div255Lanes(rbS + (d & kRB) * ia) | (Div255Lanes(gaS + ((d >> 8) & kRB) * ia) << 8);
  }
}

template <bool kInside, class Sink>
void TexturedSpan(uint32_t* row, int n, const Texels& t, int32_t u, int32_t v, int32_t du, int32_t dv,
                  const Paint& paint) {
  const bool plain = paint.white() && paint.a == 255;
  const bool alphaOnly = paint.white() && !plain;
  for (int i = 0; i < n; ++i, u += du, v += dv) {
    uint32_t s = t.Sample<kInside>(u, v);
    if ((s >> 24) == 0) continue;
    if (alphaOnly) {
      s = (s & 0x00FFFFFFu) | (Div255((s >> 24) * paint.a) << 24);
    } else if (!plain) {
      s = Modulate(s, paint.r, paint.g, paint.b, paint.a);
    }
    Sink::One(row[i], s);
  }
}

// The pixels i of a span whose u + i * du lies in [lo, hi): one stretch, as u moves in a line.
struct Stretch {
  int first = 0, end = 0;
};
Stretch Within(int64_t u, int64_t du, int64_t lo, int64_t hi, int n) {
  // Both ends inside (most spans of a picture): every pixel between is. Otherwise the ends are
  // walked in: only a pixel or two of a picture's own edge lie outside, and a pixel outside is
  // drawn clamped, which costs more than looking at it.
  auto inside = [&](int i) {
    const int64_t at = u + du * i;
    return at >= lo && at < hi;
  };
  int first = 0, end = n;
  while (first < end && !inside(first)) ++first;
  while (end > first && !inside(end - 1)) --end;
  return {first, end};
}

// A transformed picture along one row: the stretch whose four texels lie inside the picture
// runs without clamping, two pixels at a time; the ends clamp at the picture's edges.
template <class Sink>
void SampledSpan(uint32_t* row, int n, const Texels& t, int32_t u, int32_t v, int32_t du, int32_t dv,
                 const Paint& paint) {
  const int64_t maxU = static_cast<int64_t>(t.width - 1) << 16, maxV = static_cast<int64_t>(t.height - 1) << 16;
  const Stretch su = Within(u, du, 0, maxU, n), sv = Within(v, dv, 0, maxV, n);
  const int first = std::max(su.first, sv.first);
  const int end = std::max(first, std::min(su.end, sv.end));
  TexturedSpan<false, Sink>(row, first, t, u, v, du, dv, paint);
  // Where pixel i samples, as the step from the span's start would reach it.
  int32_t ui = StepTo(u, du, first), vi = StepTo(v, dv, first);
  int i = first;
#if LUMORA_RASTER_SSE2
  const bool plain = paint.white() && paint.a == 255;
  const __m128i tint = PaintLanes(paint.r, paint.g, paint.b, paint.a);
  // u, v of this pixel and the next in 32-bit lanes, for their fractions.
  __m128i uv = _mm_setr_epi32(ui, vi, ui + du, vi + dv);
  const int32_t du2 = static_cast<int32_t>(2u * static_cast<uint32_t>(du)), dv2 = static_cast<int32_t>(2u * static_cast<uint32_t>(dv));
  const __m128i step = _mm_setr_epi32(du2, dv2, du2, dv2);
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(kOpaque)), zero = _mm_setzero_si128();
  for (; i + 2 <= end; i += 2) {
    const int32_t u1 = ui + du, v1 = vi + dv;
    const uint8_t* p = t.data + static_cast<size_t>(vi >> 16) * t.stride + static_cast<size_t>(ui >> 16) * 4;
    const uint8_t* q = t.data + static_cast<size_t>(v1 >> 16) * t.stride + static_cast<size_t>(u1 >> 16) * 4;
    const __m128i fractions = _mm_and_si128(_mm_srli_epi32(uv, 8), byte);
    uv = _mm_add_epi32(uv, step);
    const __m128i around = Quad(p, t.stride), aroundNext = Quad(q, t.stride);
    // All eight texels see-through (a hand's or a mask's empty part): neither pixel gets anything.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(around, aroundNext), alpha), zero)) == 0xFFFF) {
      ui = u1 + du, vi = v1 + dv;
      continue;
    }
    __m128i s = BilinearPair(around, aroundNext, _mm_packs_epi32(fractions, fractions));
    if (!plain) s = Div255x8(_mm_mullo_epi16(s, tint));
    Sink::Pair(row + i, s);
    ui = u1 + du, vi = v1 + dv;
  }
#endif
  TexturedSpan<true, Sink>(row + i, end - i, t, ui, vi, du, dv, paint);
  ui = StepTo(ui, du, end - i), vi = StepTo(vi, dv, end - i);
  TexturedSpan<false, Sink>(row + end, n - end, t, ui, vi, du, dv, paint);
}

// A picture at its own size on whole pixels: texel for pixel.
template <class Sink>
void CopySpan(uint32_t* row, int n, const uint8_t* src, const Paint& paint) {
  const bool plain = paint.white() && paint.a == 255;
  for (int i = 0; i < n; ++i, src += 4) {
    uint32_t s = Load(src);
    if (!plain) s = Modulate(s, paint.r, paint.g, paint.b, paint.a);
    Sink::One(row[i], s);
  }
}

#if LUMORA_RASTER_AVX2
// BlendPair on four pixels (16-bit lanes, two in each 128-bit half).
__attribute__((target("avx2"))) inline __m256i BlendQuad(__m256i dst, __m256i src) {
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src, 0xFF), 0xFF);
  const __m256i s = _mm256_or_si256(src, _mm256_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255));
  const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(s, a),
                                     _mm256_mullo_epi16(dst, _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
  const __m256i t = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// BlendWords eight pixels at a time, with the same steps; returns how many it blended.
__attribute__((target("avx2"))) int BlendWordsAvx2(uint32_t* row, const uint32_t* src, int n) {
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    const __m256i lo = BlendQuad(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero));
    const __m256i hi = BlendQuad(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

const bool kHasAvx2 = [] {
  __builtin_cpu_init();  // before the library's own start-up may have run
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// Words over the frame's pixels, each blended as Put does (the see-through HUD over a changed
// frame: its stamps' runs and its texts).
void BlendWords(uint32_t* row, const uint32_t* src, int n) {
  int i = 0;
#if LUMORA_RASTER_AVX2
  if (kHasAvx2) i = BlendWordsAvx2(row, src, n);
#endif
#if LUMORA_RASTER_SSE2
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i lo = BlendPair(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
    const __m128i hi = BlendPair(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) Put(row[i], src[i]);
}

// Twice the signed area of a triangle on the surface.
double Twice(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
         (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y);
}

// Rows of words to draw on: pixel (x, y) at base[(y - y0) * stride + x - x0].
struct Target {
  uint32_t* base;
  int stride;
  int x0, y0;
  uint32_t* At(int x, int y) const {
    return base + static_cast<size_t>(y - y0) * static_cast<size_t>(stride) + static_cast<size_t>(x - x0);
  }
};

// One triangle of a picture in one colour, through the sink.
template <class Sink>
void PictureTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, double area,
                     const Texels& texels, const Paint& paint, const ClipBox& clip, int left, const Target& target,
                     bool prefetch) {
  const double inv = 1.0 / area;
  const Plane pu = PlaneOf(a, b, c, &ScreenVertex::u, inv), pv = PlaneOf(a, b, c, &ScreenVertex::v, inv);
  const int32_t du = Fixed(pu.dx), dv = Fixed(pv.dx);
  const int32_t maxU = (texels.width - 1) << 16, maxV = (texels.height - 1) << 16;
  Scan(a, b, c, clip, left, [&](int y, int x0, int x1, int start) {
    // Stepped from the row's own start, as when the whole row is drawn.
    const double cx = start + 0.5, cy = y + 0.5;
    const int32_t u = StepTo(Fixed(pu.At(cx, cy, a.x, a.y)), du, x0 - start);
    const int32_t v = StepTo(Fixed(pv.At(cx, cy, a.x, a.y)), dv, x0 - start);
    uint32_t* row = target.At(x0, y);
    const int n = x1 - x0;
    if (prefetch) PrefetchBelow(row, n, y + 1 < clip.y1 ? target.stride : 0);
    const int64_t uEnd = u + static_cast<int64_t>(du) * (n - 1);
    if (du == 65536 && dv == 0 && (u & 0xFFFF) == 0 && (v & 0xFFFF) == 0 && u >= 0 && uEnd <= maxU && v >= 0 &&
        v <= maxV) {
      CopySpan<Sink>(row, n, texels.data + static_cast<size_t>(v >> 16) * texels.stride + static_cast<size_t>(u >> 16) * 4,
               paint);
      return;
    }
    SampledSpan<Sink>(row, n, texels, u, v, du, dv, paint);
  });
}

}  // namespace

const Rasteriser::PictureFacts& Rasteriser::Facts(const Image& image) {
  PictureFacts& f = facts_[image.id()];
  f.lastUsed = frame_;
  if (f.version == image.version()) return f;
  f.version = image.version();
  // One pass, ended as soon as the picture is known to be neither.
  const size_t count = static_cast<size_t>(image.width()) * static_cast<size_t>(image.height());
  const uint8_t* p = image.pixels().data();
  f.texel = count > 0 ? Load(p) : 0;
  f.flat = count > 0;
  f.opaque = count > 0;
  for (size_t i = 0; i < count && (f.flat || f.opaque); ++i) {
    const uint32_t t = Load(p + i * 4);
    f.flat = f.flat && t == f.texel;
    f.opaque = f.opaque && (t >> 24) == 255;
  }
  return f;
}

Rasteriser::Rasteriser(FontLibrary& fonts) : fonts_(fonts) {
  const char* full = std::getenv("LUMORA_FULL_REDRAW");
  damageTracking_ = !(full && std::string_view(full) == "1");
}

void Rasteriser::Resize(int width, int height) {
  bufferHoldsLast_ = false;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
}

void Rasteriser::Clear(Color background) {
  background.a = 1;
  bufferHoldsLast_ = false;
  std::fill(pixels_.begin(), pixels_.end(), Word(background));
}

void Rasteriser::Fill(const Box& box, uint32_t word) {
  for (int y = box.y0; y < box.y1; ++y) {
    uint32_t* row = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    std::fill(row + box.x0, row + box.x1, word);
  }
}

bool Rasteriser::CoversSurface(const DrawCommand& command, const FrameView& view) {
  static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
  if (command.kind != DrawCommand::Kind::Triangles || command.clipped || command.vertices.size() != 4 ||
      !std::equal(command.indices.begin(), command.indices.end(), kQuad, kQuad + 6) || command.indices.size() != 6)
    return false;
  if (!command.screenSpace && !view.hasCamera) return false;
  const Color color = command.vertices[0].color;
  for (const Vertex& v : command.vertices)
    if (!(v.color == color)) return false;
  uint32_t word = Word(color);
  if (const Image* image = command.texture.get()) {
    if (image->empty()) return false;
    const PictureFacts& facts = Facts(*image);
    // One colour everywhere, or opaque everywhere (then any tint keeps it opaque).
    if (facts.flat) {
      word = Modulate(facts.texel, word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, word >> 24);
    } else if (!facts.opaque) {
      return false;
    }
  }
  if ((word >> 24) != 255) return false;
  Vector2 p[4];
  for (int i = 0; i < 4; ++i) {
    const Vector2 q = command.vertices[static_cast<size_t>(i)].position;
    p[i] = command.screenSpace ? q : view.WorldToScreen(q);
  }
  // A convex quad holding the centres of the surface's four corner pixels holds every pixel
  // centre, so it draws every pixel.
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  const Vector2 corners[4] = {{0.5f, 0.5f}, {w - 0.5f, 0.5f}, {w - 0.5f, h - 0.5f}, {0.5f, h - 0.5f}};
  float sign = 0;
  for (int i = 0; i < 4; ++i) {
    const Vector2 e = p[(i + 1) % 4] - p[i];
    for (const Vector2& c : corners) {
      const float side = e.x * (c.y - p[i].y) - e.y * (c.x - p[i].x);
      if (!std::isfinite(side) || side == 0) return false;
      if (sign == 0) sign = side > 0 ? 1.0f : -1.0f;
      if (side * sign < 0) return false;
    }
  }
  return true;
}

namespace {

// A hash of everything a command draws with (not its sorting keys, which only placed it).
// Pictures count by id and version, so a changed or a different picture changes it.
uint64_t KeyOf(const DrawCommand& c) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  auto word = [&h](uint64_t w) {
    h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
  };
  auto bytes = [&](const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      word(w);
    }
    uint64_t tail = size;
    for (; i < size; ++i) tail = (tail << 8) | p[i];
    word(tail);
  };
  word(static_cast<uint64_t>(c.kind) | (uint64_t{c.screenSpace} << 8) | (uint64_t{c.clipped} << 9));
  if (c.clipped) bytes(&c.clip, sizeof c.clip);
  if (c.kind == DrawCommand::Kind::Text) {
    bytes(c.text.text.data(), c.text.text.size());
    bytes(c.text.font.data(), c.text.font.size());
    bytes(&c.text.size, sizeof c.text.size);
    bytes(&c.text.rect, sizeof c.text.rect);
    word(static_cast<uint64_t>(c.text.align) | (uint64_t{c.text.wrap} << 8));
    bytes(&c.tint, sizeof c.tint);
    return h;
  }
  if (const Image* image = c.texture.get()) {
    word(image->id());
    word(image->version());
  } else {
    word(0);
  }
  bytes(c.vertices.data(), c.vertices.size() * sizeof(Vertex));
  bytes(c.indices.data(), c.indices.size() * sizeof(int));
  return h;
}

}  // namespace

namespace {

bool SameView(const FrameView& a, const FrameView& b) {
  return a.width == b.width && a.height == b.height && a.background == b.background && a.eye == b.eye &&
         a.pixelsPerUnit == b.pixelsPerUnit && a.hasCamera == b.hasCamera;
}

}  // namespace

void Rasteriser::DrawFrame(const DrawList& list, const FrameView& view) {
  ++frame_;
  if (view.width != width_ || view.height != height_) Resize(view.width, view.height);
  const Box surface{0, 0, width_, height_};
  clipTo_ = surface;
  // Whatever lies under an opaque backdrop over the whole surface is never seen.
  const std::vector<DrawCommand>& commands = list.commands();
  size_t from = commands.size();
  while (from > 0 && !CoversSurface(commands[from - 1], view)) --from;
  if (from > 0) --from;

  // The first commands from there, when they are what they were last frame (the backdrop under
  // an animated scene), are not drawn again: the buffer as it stood after them comes back.
  keys_.clear();
  for (const DrawCommand& c : commands) keys_.push_back(KeyOf(c));
  size_t same = 0;  // commands from `from` equal to last frame's from its own first drawn one
  while (from + same < keys_.size() && lastFrom_ + same < lastKeys_.size() &&
         keys_[from + same] == lastKeys_[lastFrom_ + same])
    ++same;
  std::swap(keys_, lastKeys_);
  const std::vector<uint64_t>& keys = lastKeys_;  // this frame's, swapped
  lastFrom_ = from;

  // What changed since the frame the buffer holds: those pixels only are drawn again.
  drawn_.assign(commands.size() - from, Drawn{});
  for (size_t j = 0; j < drawn_.size(); ++j) drawn_[j].key = keys[from + j];
  const bool damaged =
      damageTracking_ && bufferHoldsLast_ && SameView(view, drawnView_) && FindDamage(commands, from, view);

  // World commands move with the camera; the surface's size and its clear colour count too.
  const bool viewSame = view.width == prefixView_.width && view.height == prefixView_.height &&
                        (from > 0 || view.background == prefixView_.background) &&
                        (!prefixHasWorld_ || (view.eye == prefixView_.eye &&
                                              view.pixelsPerUnit == prefixView_.pixelsPerUnit &&
                                              view.hasCamera == prefixView_.hasCamera));
  const bool prefixKept = prefixCount_ > 0 && viewSame && prefixFrom_ == from && prefixCount_ <= same;
  if (!prefixKept) prefixCount_ = 0;
  // Worth keeping when more of the frame stayed the same than what is kept. While the camera
  // moves, world commands will not stay: only the canvases before the first of them are kept.
  size_t lasting = same;
  const bool cameraMoved = view.eye != lastView_.eye || view.pixelsPerUnit != lastView_.pixelsPerUnit;
  if (cameraMoved)
    for (size_t j = 0; j < same; ++j)
      if (!commands[from + j].screenSpace) {
        lasting = j;
        break;
      }
  lastView_ = view;
  auto draw = [&](size_t i) {
    const DrawCommand& command = commands[i];
    if (!command.screenSpace && !view.hasCamera) return;
    if (command.kind == DrawCommand::Kind::Triangles) {
      DrawTriangles(command, view, &keys[i]);
    } else {
      DrawText(command, view);
    }
  };
  const uint32_t background = Word(Color{view.background.r, view.background.g, view.background.b, 1});

  if (damaged) {
    // Each rectangle as a whole frame would leave it; outside them the buffer is already so.
    for (const Box& box : damage_) {
      clipTo_ = box;
      size_t start = from;
      if (prefixKept) {
        for (int y = box.y0; y < box.y1; ++y) {
          const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(box.x0);
          std::memcpy(pixels_.data() + at, prefixPixels_.data() + at, static_cast<size_t>(box.x1 - box.x0) * 4);
        }
        start = from + prefixCount_;
      } else if (from == 0) {
        Fill(box, background);
      }
      for (size_t i = start; i < commands.size(); ++i) {
        const Box& reach = drawn_[i - from].box;
        if (!Intersect(reach, box).empty()) draw(i);
      }
    }
    clipTo_ = surface;
    // What was not drawn is still on screen: its stamp, picture facts and text stay.
    for (size_t j = 0; j < drawn_.size(); ++j) KeepCached(commands[from + j], drawn_[j].key, drawn_[j]);
    lastWhole_ = false;
    lastDamage_ = {};
    if (!damage_.empty()) {
      Box all = damage_.front();
      for (const Box& box : damage_) all = Union(all, box);
      lastDamage_ = {all.x0, all.y0, all.x1 - all.x0, all.y1 - all.y0};
    }
  } else {
    if (damageTracking_)
      for (size_t j = 0; j < drawn_.size(); ++j)
        if (!drawn_[j].known) drawn_[j].box = BoundsOf(commands[from + j], view, drawn_[j]);
    size_t start = from;
    if (prefixKept) {
      std::copy(prefixPixels_.begin(), prefixPixels_.end(), pixels_.begin());
      start = from + prefixCount_;
    } else if (from == 0) {
      Fill(surface, background);
    }
    const size_t keep = lasting > prefixCount_ ? lasting : 0;
    bool world = false;
    for (size_t i = start; i < commands.size(); ++i) {
      draw(i);
      world = world || !commands[i].screenSpace;
      if (keep > 0 && i + 1 == from + keep) {
        prefixPixels_ = pixels_;
        prefixHasWorld_ = (start > from && prefixHasWorld_) || world;
        prefixCount_ = keep;
        prefixFrom_ = from;
        prefixView_ = view;
      }
    }
    lastWhole_ = true;
    lastDamage_ = {0, 0, width_, height_};
  }
  std::swap(drawn_, lastDrawn_);
  drawnView_ = view;
  bufferHoldsLast_ = damageTracking_;

  // A stamp the frame no longer lists goes: it is made again two frames after its picture is back.
  std::erase_if(stamps_, [this](auto& entry) {
    if (entry.second.lastUsed == frame_) return false;
    stampWords_ -= entry.second.words.size();
    return true;
  });
  std::swap(stampable_, stampableLast_);
  stampable_.clear();
  std::sort(stampableLast_.begin(), stampableLast_.end());
  if (frame_ % 60 == 0) EvictTexts();
}

void Rasteriser::Draw(const DrawCommand& command, const FrameView& view) {
  bufferHoldsLast_ = false;
  clipTo_ = {0, 0, width_, height_};
  if (command.kind == DrawCommand::Kind::Text) {
    DrawText(command, view);
  } else {
    DrawTriangles(command, view);
  }
}

namespace {

// The command's own clip rectangle within `box`.
ClipBox ClipFor(const DrawCommand& command, ClipBox box) {
  if (command.clipped) {
    const Rect& r = command.clip;
    box.x0 = std::max(box.x0, static_cast<int>(std::floor(r.x)));
    box.y0 = std::max(box.y0, static_cast<int>(std::floor(r.y)));
    box.x1 = std::min(box.x1, static_cast<int>(std::ceil(r.x + r.width)));
    box.y1 = std::min(box.y1, static_cast<int>(std::ceil(r.y + r.height)));
  }
  return box;
}

}  // namespace

Rasteriser::Box Rasteriser::BoundsOf(const DrawCommand& command, const FrameView& view, Drawn& drawn) {
  drawn.known = true;
  const ClipBox clip = ClipFor(command, {0, 0, width_, height_});
  if (clip.empty() || (!command.screenSpace && !view.hasCamera)) return {};
  if (command.kind == DrawCommand::Kind::Text) {
    TextPlacement place;
    const TextBitmap* bitmap = TextOf(command, view, place, &drawn.text);
    if (!bitmap) return {};
    const int left = place.Left(bitmap->width), top = place.Top(bitmap->height);
    return Intersect(clip, {left, top, left + bitmap->width, top + bitmap->height});
  }
  if (command.vertices.empty() || command.indices.empty()) return {};
  float left = std::numeric_limits<float>::infinity(), right = -left, top = left, bottom = right;
  for (const Vertex& v : command.vertices) {
    const Vector2 p = command.screenSpace ? v.position : view.WorldToScreen(v.position);
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return clip;
  // Every pixel whose centre a triangle holds lies in its corners' bounds; two pixels more on
  // each side take up what the rows' float steps may add.
  auto pixel = [](float v, int size) { return static_cast<int>(std::floor(std::clamp(v, -4.0f, size + 4.0f))); };
  return Intersect(clip, {pixel(left, width_) - 2, pixel(top, height_) - 2, pixel(right, width_) + 3,
                          pixel(bottom, height_) + 3});
}

namespace {

constexpr size_t kMostDamagedBoxes = 4;

}  // namespace

bool Rasteriser::FindDamage(const std::vector<DrawCommand>& commands, size_t from, const FrameView& view) {
  damage_.clear();
  std::vector<Box>& boxes = damageScratch_;
  boxes.clear();
  const size_t n = drawn_.size(), m = lastDrawn_.size();
  auto keep = [&](size_t j, size_t k) {  // this frame's j is last frame's k
    drawn_[j].box = lastDrawn_[k].box;
    drawn_[j].text = lastDrawn_[k].text;
    drawn_[j].known = true;
  };
  auto changed = [&](size_t j) {
    drawn_[j].box = BoundsOf(commands[from + j], view, drawn_[j]);
    boxes.push_back(drawn_[j].box);
  };
  if (n == m) {
    // Command for command: what differs, where it was and where it is.
    for (size_t j = 0; j < n; ++j) {
      if (drawn_[j].key == lastDrawn_[j].key) {
        keep(j, j);
      } else {
        boxes.push_back(lastDrawn_[j].box);
        changed(j);
      }
    }
  } else {
    // Commands came or went: the same ones at the start and at the end are matched, all
    // between them counts as changed.
    size_t head = 0, tail = 0;
    for (; head < n && head < m && drawn_[head].key == lastDrawn_[head].key; ++head) keep(head, head);
    for (; tail < n - head && tail < m - head && drawn_[n - 1 - tail].key == lastDrawn_[m - 1 - tail].key; ++tail)
      keep(n - 1 - tail, m - 1 - tail);
    for (size_t k = head; k < m - tail; ++k) boxes.push_back(lastDrawn_[k].box);
    for (size_t j = head; j < n - tail; ++j) changed(j);
  }
  // Boxes that overlap or lie close together are drawn as one; a few rectangles at most.
  auto worth = [](const Box& a, const Box& b) { return Union(a, b).area() <= a.area() + b.area() + 4096; };
  for (Box box : boxes) {
    if (box.empty()) continue;
    for (size_t r = 0; r < damage_.size();) {
      if (worth(damage_[r], box)) {
        box = Union(box, damage_[r]);
        damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(r));
        r = 0;
      } else {
        ++r;
      }
    }
    damage_.push_back(box);
  }
  while (damage_.size() > kMostDamagedBoxes) {
    size_t a = 0, b = 1;
    int64_t least = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < damage_.size(); ++i)
      for (size_t j = i + 1; j < damage_.size(); ++j)
        if (const int64_t grows = Union(damage_[i], damage_[j]).area() - damage_[i].area() - damage_[j].area();
            grows < least)
          least = grows, a = i, b = j;
    damage_[a] = Union(damage_[a], damage_[b]);
    damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(b));
  }
  int64_t area = 0;
  for (const Box& box : damage_) area += box.area();
  // Most of the surface: drawn whole, which also keeps the frame's unchanged first commands.
  return area * 4 <= int64_t{width_} * height_ * 3;
}

void Rasteriser::KeepCached(const DrawCommand& command, uint64_t key, const Drawn& drawn) {
  if (drawn.text) drawn.text->lastUsed = frame_;
  const Image* image = command.texture.get();
  if (command.kind != DrawCommand::Kind::Triangles || !image) return;
  if (auto it = facts_.find(image->id()); it != facts_.end()) it->second.lastUsed = frame_;
  if (!command.screenSpace) return;
  const uint64_t stampKey = Place(command, key).key;
  if (auto it = stamps_.find(stampKey); it != stamps_.end()) {
    it->second.lastUsed = frame_;
  } else {
    stampable_.push_back(stampKey);
  }
}

void Rasteriser::DrawTriangles(const DrawCommand& command, const FrameView& view, const uint64_t* key) {
  const std::vector<Vertex>& vertices = command.vertices;
  const std::vector<int>& indices = command.indices;
  if (vertices.empty() || indices.empty() || indices.size() % 3 != 0) return;
  const int count = static_cast<int>(vertices.size());
  // A malformed command (an index past its vertices) is skipped whole.
  for (int i : indices)
    if (i < 0 || i >= count) return;
  const Image* image = command.texture.get();
  if (command.texture && image->empty()) return;  // a picture that cannot be shown
  // Its own clip on the surface, and the part of it this pass draws.
  const ClipBox own = ClipFor(command, {0, 0, width_, height_});
  const ClipBox clip = Intersect(own, clipTo_);
  if (clip.empty()) return;

  Texels texels;
  if (image) {
    texels = {image->pixels().data(), image->width(), image->height(), static_cast<size_t>(image->width()) * 4};
  }
  Paint paint;
  paint.texels = image ? &texels : nullptr;
  const Color first = vertices.front().color;
  for (const Vertex& v : vertices)
    if (!(v.color == first)) paint.uniform = false;
  paint.r = Channel(first.r), paint.g = Channel(first.g), paint.b = Channel(first.b), paint.a = Channel(first.a);
  if (paint.uniform && paint.a == 0) return;

  const float tw = image ? static_cast<float>(image->width()) : 0, th = image ? static_cast<float>(image->height()) : 0;
  Placed placed;  // a screen picture's origin: its vertices are stepped from there (exactly)
  auto screen = [&](int i) {
    const Vertex& v = vertices[static_cast<size_t>(i)];
    const Vector2 p = command.screenSpace ? v.position : view.WorldToScreen(v.position);
    return ScreenVertex{p.x - static_cast<float>(placed.x),
                        p.y - static_cast<float>(placed.y),
                        v.uv.x * tw - 0.5f,
                        v.uv.y * th - 0.5f,
                        std::clamp(v.color.r, 0.0f, 1.0f) * 255.0f,
                        std::clamp(v.color.g, 0.0f, 1.0f) * 255.0f,
                        std::clamp(v.color.b, 0.0f, 1.0f) * 255.0f,
                        std::clamp(v.color.a, 0.0f, 1.0f) * 255.0f};
  };

  // A picture of one colour everywhere (a white square stretched over the screen as a fade
  // or a backdrop) samples to that colour wherever it lands: it is filled as a plain colour.
  bool flat = false;
  if (image && paint.uniform) {
    if (const PictureFacts& facts = Facts(*image); facts.flat) {
      const uint32_t t = Modulate(facts.texel, paint.r, paint.g, paint.b, paint.a);
      paint.r = t & 0xFF, paint.g = (t >> 8) & 0xFF, paint.b = (t >> 16) & 0xFF, paint.a = t >> 24;
      if (paint.a == 0) return;
      flat = true;
    }
  }
  if (image && !flat && paint.uniform && command.screenSpace) placed = Place(command, key ? *key : 0);
  if (key && image && !flat && paint.uniform && command.screenSpace) {
    Box make;
    if (const Stamp* stamp = FindStamp(placed, &make)) {
      Blit(*stamp, placed.x, placed.y);
      return;
    }
    if (make.x1 > make.x0) {
      // What each pixel gets, kept instead of blended.
      std::vector<uint32_t> kept(static_cast<size_t>(make.x1 - make.x0) * static_cast<size_t>(make.y1 - make.y0), 0);
      const ClipBox box{make.x0, make.y0, make.x1, make.y1};
      const Target target{kept.data(), make.x1 - make.x0, make.x0, make.y0};
      for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const ScreenVertex a = screen(indices[t]), b = screen(indices[t + 1]), c = screen(indices[t + 2]);
        const double area = Twice(a, b, c);
        if (std::isfinite(area) && std::fabs(area) >= 1e-9)
          PictureTriangle<Keep>(a, b, c, area, texels, paint, box, box.x0, target, false);
      }
      Blit(MakeStamp(placed.key, make, kept), placed.x, placed.y);
      return;
    }
  }
  const uint32_t solid = Word(paint.r, paint.g, paint.b, paint.a);
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    const ScreenVertex a = screen(indices[t]), b = screen(indices[t + 1]), c = screen(indices[t + 2]);
    const double area = Twice(a, b, c);
    if (!std::isfinite(area) || std::fabs(area) < 1e-9) continue;

    if ((!image || flat) && paint.uniform) {
      Scan(a, b, c, clip, own.x0, [&](int y, int x0, int x1, int) {
        SolidSpan(pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) + x0, x1 - x0, solid);
      });
      continue;
    }
    if (paint.uniform) {
      const ClipBox from{clip.x0 - placed.x, clip.y0 - placed.y, clip.x1 - placed.x, clip.y1 - placed.y};
      PictureTriangle<Over>(a, b, c, area, texels, paint, from, own.x0 - placed.x,
                            {pixels_.data(), width_, -placed.x, -placed.y}, true);
      continue;
    }
    const double inv = 1.0 / area;
    const Plane pu = PlaneOf(a, b, c, &ScreenVertex::u, inv), pv = PlaneOf(a, b, c, &ScreenVertex::v, inv);
    // Colours that change across the triangle (gradient lines, tinted vertices).
    const Plane pr = PlaneOf(a, b, c, &ScreenVertex::r, inv), pg = PlaneOf(a, b, c, &ScreenVertex::g, inv);
    const Plane pb = PlaneOf(a, b, c, &ScreenVertex::b, inv), pa = PlaneOf(a, b, c, &ScreenVertex::a, inv);
    Scan(a, b, c, clip, own.x0, [&](int y, int x0, int x1, int) {
      uint32_t* row = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
      for (int x = x0; x < x1; ++x) {
        const double cx = x + 0.5, cy = y + 0.5;
        auto channel = [&](const Plane& p) {
          return static_cast<uint32_t>(std::clamp(std::lround(p.At(cx, cy, a.x, a.y)), 0L, 255L));
        };
        const uint32_t r = channel(pr), g = channel(pg), bl = channel(pb), al = channel(pa);
        uint32_t s = Word(r, g, bl, al);
        if (image)
          s = Modulate(texels.Sample<false>(Fixed(pu.At(cx, cy, a.x, a.y)), Fixed(pv.At(cx, cy, a.x, a.y))), r, g, bl,
                       al);
        Put(row[x], s);
      }
    });
  }
}

namespace {

constexpr size_t kStampBudgetScreens = 2;  // all stamps together hold at most this many surfaces' pixels

}  // namespace

Rasteriser::Placed Rasteriser::Place(const DrawCommand& command, uint64_t key) const {
  Placed placed;
  placed.key = key;
  // One quad of two triangles side by side: no pixel is drawn twice, so keeping what each
  // pixel gets is the same as blending it.
  static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
  const std::vector<Vertex>& vertices = command.vertices;
  if (!command.texture || vertices.size() != 4 || command.indices.size() != 6 ||
      !std::equal(command.indices.begin(), command.indices.end(), kQuad))
    return placed;
  auto side = [&](int i) {
    const Vector2 p = vertices[0].position, q = vertices[2].position, r = vertices[static_cast<size_t>(i)].position;
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  if (!(side(1) * side(3) < 0)) return placed;
  float left = vertices[0].position.x, right = left, top = vertices[0].position.y, bottom = top;
  for (const Vertex& v : vertices) {
    left = std::min(left, v.position.x), right = std::max(right, v.position.x);
    top = std::min(top, v.position.y), bottom = std::max(bottom, v.position.y);
  }
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return placed;
  // Every pixel centre the quad holds lies in its bounds; a pixel more on each side is spare.
  const ClipBox clip = ClipFor(command, {0, 0, width_, height_});
  if (left >= 1 && top >= 1 && right < static_cast<float>(width_) && bottom < static_cast<float>(height_)) {
    // Each corner less a whole number between 1 and itself is exact in float, so the same
    // shape moved by whole pixels has the very same corners from its origin and is drawn to
    // the very same pixels.
    const int x = static_cast<int>(left), y = static_cast<int>(top);
    const Box box{-1, -1, static_cast<int>(right - static_cast<float>(x)) + 2,
                  static_cast<int>(bottom - static_cast<float>(y)) + 2};
    if (x + box.x0 >= clip.x0 && y + box.y0 >= clip.y0 && x + box.x1 <= clip.x1 && y + box.y1 <= clip.y1) {
      uint64_t h = 0x51ED270B27A3F5C1ull;
      auto word = [&h](uint64_t w) {
        h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
      };
      word(command.texture->id());
      word(command.texture->version());
      for (const Vertex& v : vertices) {
        const float shape[8] = {v.position.x - static_cast<float>(x), v.position.y - static_cast<float>(y), v.uv.x,
                                v.uv.y, v.color.r, v.color.g, v.color.b, v.color.a};
        for (int i = 0; i < 8; i += 2) {
          uint64_t pair;
          std::memcpy(&pair, shape + i, 8);
          word(pair);
        }
      }
      placed.key = h, placed.x = x, placed.y = y, placed.box = box;
      return placed;
    }
  }
  const float w = static_cast<float>(width_) + 1, h = static_cast<float>(height_) + 1;
  placed.box = {std::max(clip.x0, static_cast<int>(std::clamp(left, -1.0f, w)) - 1),
                std::max(clip.y0, static_cast<int>(std::clamp(top, -1.0f, h)) - 1),
                std::min(clip.x1, static_cast<int>(std::clamp(right, -1.0f, w)) + 2),
                std::min(clip.y1, static_cast<int>(std::clamp(bottom, -1.0f, h)) + 2)};
  return placed;
}

const Rasteriser::Stamp* Rasteriser::FindStamp(const Placed& placed, Box* make) {
  *make = {};
  const uint64_t key = placed.key;
  if (auto it = stamps_.find(key); it != stamps_.end()) {
    if (it->second.surfaceWidth == width_ && it->second.surfaceHeight == height_) {
      it->second.lastUsed = frame_;
      return &it->second;
    }
    stampWords_ -= it->second.words.size();
    stamps_.erase(it);
  }
  // Made the second frame in a row a command is the same: one that changes every frame (a
  // button in its press tween) is drawn as usual.
  if (!std::binary_search(stampableLast_.begin(), stampableLast_.end(), key)) {
    stampable_.push_back(key);
    return nullptr;
  }
  const Box& box = placed.box;
  if (box.empty()) return nullptr;
  const size_t area = static_cast<size_t>(box.x1 - box.x0) * static_cast<size_t>(box.y1 - box.y0);
  if (stampWords_ + area > kStampBudgetScreens * pixels_.size()) return nullptr;
  *make = box;
  return nullptr;
}

const Rasteriser::Stamp& Rasteriser::MakeStamp(uint64_t key, const Box& box, const std::vector<uint32_t>& kept) {
  Stamp stamp;
  stamp.surfaceWidth = width_, stamp.surfaceHeight = height_, stamp.lastUsed = frame_;
  const int n = box.x1 - box.x0;
  for (int y = box.y0; y < box.y1; ++y) {
    const uint32_t* row = kept.data() + static_cast<size_t>(y - box.y0) * static_cast<size_t>(n);
    for (int x = 0; x < n;) {
      if ((row[x] >> 24) == 0) {
        ++x;
        continue;
      }
      int end = x;
      bool opaque = true;
      for (; end < n && (row[end] >> 24) != 0; ++end) opaque = opaque && (row[end] >> 24) == 255;
      stamp.runs.push_back({box.x0 + x, y, end - x, opaque, stamp.words.size()});
      stamp.words.insert(stamp.words.end(), row + x, row + end);
      x = end;
    }
  }
  stampWords_ += stamp.words.size();
  return stamps_[key] = std::move(stamp);
}

void Rasteriser::Blit(const Stamp& stamp, int x, int y) {
  // Runs go row by row, top first: only the rows and columns of the pass's rectangle.
  auto run = std::lower_bound(stamp.runs.begin(), stamp.runs.end(), clipTo_.y0 - y,
                              [](const Stamp::Run& r, int row) { return r.y < row; });
  for (; run != stamp.runs.end() && run->y + y < clipTo_.y1; ++run) {
    const int first = run->x + x;
    const int x0 = std::max(first, clipTo_.x0), x1 = std::min(first + run->count, clipTo_.x1);
    if (x1 <= x0) continue;
    uint32_t* row = pixels_.data() + static_cast<size_t>(run->y + y) * static_cast<size_t>(width_) + x0;
    const uint32_t* src = stamp.words.data() + run->at + (x0 - first);
    if (run->opaque) {
      std::memcpy(row, src, static_cast<size_t>(x1 - x0) * 4);
    } else {
      BlendWords(row, src, x1 - x0);
    }
  }
}

const TextBitmap* Rasteriser::TextOf(const DrawCommand& command, const FrameView& view, TextPlacement& place,
                                     CachedText** cached) {
  const TextRun& run = command.text;
  if (run.text.empty() || command.tint.a <= 0) return nullptr;
  place = TextPlacement::Of(command, view);
  if (place.pixelSize < 1) return nullptr;
  place.Key(run, key_);
  auto it = texts_.find(key_);
  if (it == texts_.end()) {
    const TextBitmap made = fonts_.Render(run.text, run.font, place.pixelSize, place.wrapWidth, place.align);
    it = texts_.emplace(key_, CachedText{made, 0}).first;
  }
  it->second.lastUsed = frame_;
  if (cached) *cached = &it->second;
  return it->second.bitmap.empty() ? nullptr : &it->second.bitmap;
}

void Rasteriser::DrawText(const DrawCommand& command, const FrameView& view) {
  TextPlacement place;
  const TextBitmap* laidOut = TextOf(command, view, place);
  if (!laidOut) return;
  const TextBitmap& bitmap = *laidOut;

  const int left = place.Left(bitmap.width), top = place.Top(bitmap.height);
  const ClipBox clip = ClipFor(command, clipTo_);
  const uint32_t tint = Word(command.tint) & 0x00FFFFFFu;
  const uint32_t tintA = Channel(command.tint.a);
  const int y0 = std::max(clip.y0, top), y1 = std::min(clip.y1, top + bitmap.height);
  const int x0 = std::max(clip.x0, left), x1 = std::min(clip.x1, left + bitmap.width);
  if (x1 <= x0) return;
  // Each row as the tint's words at the coverage's alpha, blended four at a time.
  std::vector<uint32_t>& words = textRow_;
  words.resize(static_cast<size_t>(x1 - x0));
  for (int y = y0; y < y1; ++y) {
    const uint8_t* cov = bitmap.coverage.data() + static_cast<size_t>(y - top) * static_cast<size_t>(bitmap.width);
    for (int x = x0; x < x1; ++x) {
      const uint32_t c = cov[x - left];
      words[static_cast<size_t>(x - x0)] = tint | ((tintA == 255 ? c : Div255(c * tintA)) << 24);
    }
    BlendWords(pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) + x0, words.data(), x1 - x0);
  }
}

void Rasteriser::EvictTexts() {
  std::erase_if(facts_, [this](const auto& entry) { return frame_ - entry.second.lastUsed > kEvictAfterFrames; });
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

Image Rasteriser::ToImage() const {
  Image out(width_, height_);
  if (!out.empty()) std::memcpy(out.MutablePixels().data(), pixels_.data(), pixels_.size() * 4);
  return out;
}

bool Rasteriser::SavePng(const std::filesystem::path& file, std::string* error) const {
  return PngWriter::WriteFile(file, width_, height_, [this](int y) { return Row(y); }, error);
}

}  // namespace engine
