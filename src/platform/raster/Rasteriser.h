#pragma once
// The engine's own software rasteriser: draws a sorted DrawList into an RGBA buffer with no
// window system behind it. The headless runner draws through it, and the browser build shows
// its buffer on a canvas, so both give the same pixels. Plain C++: no SDL, no threads.
//
// - Triangles, untextured or textured, with vertex colours, placed by the frame's view.
//   Pictures are sampled where they land (bilinear, clamped at their edges), never resized
//   into copies, so a sprite that scales or turns every frame costs what a still one costs.
//   A picture shown at its own size on whole pixels is copied texel for pixel.
// - Coverage: a pixel is drawn when its centre lies inside the triangle, with half-open edges
//   (left and top in, right and bottom out): triangles sharing an edge never both draw a
//   pixel, so see-through shapes cut into triangles show no seams.
// - Blending on straight (not premultiplied) colours, the picture first multiplied by the
//   vertex colour: rgb = src.rgb * a + dst.rgb * (1 - a), alpha = a + dst.alpha * (1 - a).
// - Clip rectangles in pixels; text through FontLibrary (stb_truetype), tinted.
// - Work not done twice: the frame's first commands that stayed the same come back from last
//   frame's buffer; a screen picture the same as last frame (the HUD's buttons and panels) is
//   stamped: what it puts on each pixel is kept, so later frames only blend it. Triangles
//   reaching past the surface's sides step only through the rows of their part on it.
// - Spans run on 16-bit lanes with SSE2 where the machine has it (two pictured pixels, four
//   blended ones at a time) and in plain C++ elsewhere (WebAssembly); both give the same pixels.
//
// Pixels are 32-bit words R | G << 8 | B << 16 | A << 24: RGBA bytes on little-endian machines
// (desktop and WebAssembly alike).

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/raster/FontLibrary.h"
#include "platform/render/Image.h"
#include "platform/render/RenderBackend.h"

namespace engine {

class Rasteriser : public RenderBackend {
 public:
  explicit Rasteriser(FontLibrary& fonts);  // not owned; must outlive the rasteriser

  // Takes the view's size, clears to its background and draws the list in order.
  void DrawFrame(const DrawList& list, const FrameView& view) override;

  // --- Pieces of a frame (tests, tools) ---
  void Resize(int width, int height);  // contents undefined until the next Clear
  void Clear(Color background);        // opaque
  void Draw(const DrawCommand& command, const FrameView& view);

  // --- The buffer ---
  int width() const { return width_; }
  int height() const { return height_; }
  const uint8_t* Row(int y) const { return reinterpret_cast<const uint8_t*>(pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_)); }
  Image ToImage() const;  // a copy, for checks
  // A PNG straight from the buffer, without copying the frame.
  bool SavePng(const std::filesystem::path& file, std::string* error) const;

  size_t cachedTexts() const { return texts_.size(); }
  size_t cachedStamps() const { return stamps_.size(); }

 private:
  struct CachedText {
    TextBitmap bitmap;
    int64_t lastUsed = 0;
  };
  // What a picture's pixels are, found once per version of it.
  struct PictureFacts {
    uint64_t version = 0;
    bool flat = false;    // every pixel is `texel`
    bool opaque = false;  // every pixel's alpha is 255
    uint32_t texel = 0;
    int64_t lastUsed = 0;
  };
  const PictureFacts& Facts(const Image& image);
  // A screen picture drawn unchanged frame after frame (the HUD's buttons and panels): what it
  // puts on each pixel, sampled and tinted once, then only blended. Rows of runs of the pixels
  // it does not leave alone; opaque runs are copied.
  struct Stamp {
    struct Run {
      int x, y, count;
      bool opaque;
      size_t at;  // into words
    };
    std::vector<Run> runs;
    std::vector<uint32_t> words;
    int surfaceWidth = 0, surfaceHeight = 0;
    int64_t lastUsed = 0;
  };
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels, x1 and y1 out
  };
  // The stamp of a picture command, or null; then `make` is where to make one (the command was
  // the same last frame) or left empty.
  const Stamp* FindStamp(const DrawCommand& command, uint64_t key, Box* make);
  // Rows of what each pixel of `box` gets (0 where the picture leaves it alone) into a stamp.
  const Stamp& MakeStamp(uint64_t key, const Box& box, const std::vector<uint32_t>& kept);
  void Blit(const Stamp& stamp);
  // An opaque quad over the whole surface (one colour, or an opaque picture): what is drawn
  // before it is hidden.
  bool CoversSurface(const DrawCommand& command, const FrameView& view);
  // `key` (a hash of the command) when the frame knows it: then an unchanged picture may be stamped.
  void DrawTriangles(const DrawCommand& command, const FrameView& view, const uint64_t* key = nullptr);
  void DrawText(const DrawCommand& command, const FrameView& view);
  void EvictTexts();

  FontLibrary& fonts_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  int64_t frame_ = 0;
  std::unordered_map<std::string, CachedText> texts_;
  std::unordered_map<uint64_t, PictureFacts> facts_;  // by image id
  // The buffer after the frame's first commands that stayed the same from frame to frame.
  std::vector<uint64_t> keys_, lastKeys_;  // a hash of each command, this frame and the last
  std::vector<uint32_t> prefixPixels_;
  size_t prefixCount_ = 0;  // commands it holds, from prefixFrom_
  size_t prefixFrom_ = 0;
  bool prefixHasWorld_ = false;  // then it moves with the camera
  size_t lastFrom_ = 0;          // last frame's first drawn command
  FrameView prefixView_;
  FrameView lastView_;
  std::string key_;  // reused for text cache look-ups
  std::unordered_map<uint64_t, Stamp> stamps_;  // by command hash
  std::vector<uint64_t> stampable_, stampableLast_;  // picture commands not stamped, this frame and the last (sorted)
  size_t stampWords_ = 0;
};

}  // namespace engine
