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
//   frame's buffer; a screen picture the same as last frame (the HUD's buttons and panels), or
//   only moved by whole pixels (the pointing hand), is stamped: what it puts on each pixel is
//   kept, so later frames only blend it. Triangles
//   reaching past the surface's sides step only through the rows of their part on it.
// - Only what changed is drawn again: the buffer keeps the last frame, and each frame's list is
//   matched with the last one's (every command by a hash of all that decides its pixels:
//   picture and its version, vertices, colours, clip, text; the view as a whole). The pixels
//   the commands that differ may touch, before and after, are the damage: a few rectangles,
//   each cleared and drawn again with every command that reaches into it; the rest of the
//   buffer stays as it was, exactly what a full redraw would leave there. A frame that
//   matches nothing (another view, a list that cannot be lined up) is drawn whole.
//   LUMORA_FULL_REDRAW=1 in the environment, or SetDamageTracking(false), draws every frame
//   whole (to compare).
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
  // A rectangle of the surface's pixels.
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1 and y1 out
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t area() const { return empty() ? 0 : int64_t{x1 - x0} * (y1 - y0); }
  };

  explicit Rasteriser(FontLibrary& fonts);  // not owned; must outlive the rasteriser

  // Takes the view's size, clears to its background and draws the list in order (again only
  // where it differs from the frame the buffer holds).
  void DrawFrame(const DrawList& list, const FrameView& view) override;

  // --- Pieces of a frame (tests, tools); the next DrawFrame then draws its frame whole ---
  void Resize(int width, int height);  // contents undefined until the next Clear
  void Clear(Color background);        // opaque
  void Draw(const DrawCommand& command, const FrameView& view);

  // --- What the last frame changed ---
  // Off: every frame is drawn whole. On by default, unless LUMORA_FULL_REDRAW=1.
  void SetDamageTracking(bool on) { damageTracking_ = on; }
  bool damageTracking() const { return damageTracking_; }
  // The pixels the last DrawFrame may have changed, as one rectangle holding every damaged one
  // (empty: the frame is the one before; the whole surface when it was drawn whole). What a
  // display that keeps the last frame needs to upload.
  PixelRegion lastDamage() const { return lastDamage_; }
  // Whether the last DrawFrame was drawn whole.
  bool lastFrameWhole() const { return lastWhole_; }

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
  // A screen picture drawn unchanged frame after frame (the HUD's buttons and panels), or only
  // moved by whole pixels: what it puts on each pixel, sampled and tinted once, then only
  // blended. Rows of runs of the pixels it does not leave alone, from its origin; opaque runs
  // are copied.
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
  // A command of the frame's visible list (from its last opaque backdrop on), as matched
  // against the next frame's.
  struct Drawn {
    uint64_t key = 0;
    Box box;                     // every pixel it may touch; empty: none
    bool known = false;          // box found
    CachedText* text = nullptr;  // its laid-out text (text commands), kept while it is listed
  };
  // The pixels a command may touch this frame (its text laid out when it is not yet).
  Box BoundsOf(const DrawCommand& command, const FrameView& view, Drawn& drawn);
  // The rectangles to draw again, from last frame's list to this one's; false when the frame
  // is better drawn whole.
  bool FindDamage(const std::vector<DrawCommand>& commands, size_t from, const FrameView& view);
  // A listed command not drawn this frame keeps its stamp, picture facts and text.
  void KeepCached(const DrawCommand& command, uint64_t key, const Drawn& drawn);
  void Fill(const Box& box, uint32_t word);
  const TextBitmap* TextOf(const DrawCommand& command, const FrameView& view, TextPlacement& place,
                           CachedText** cached = nullptr);
  // Where a screen picture's quad is drawn from. One lying wholly inside the surface and its
  // clip is drawn from the whole pixel its top-left corner lies in (`x`, `y`): its pixels then
  // depend only on where it lies within that pixel, so moved by whole pixels (the pointing
  // hand on its way) it is the same stamp put elsewhere. Any other is drawn where it lies (0, 0).
  struct Placed {
    uint64_t key = 0;  // its stamp's: the quad's shape from its origin, or the command's hash
    int x = 0, y = 0;  // the origin on the surface
    Box box;           // every pixel it may touch, from the origin; empty: not a quad
  };
  Placed Place(const DrawCommand& command, uint64_t key) const;
  // The stamp of a picture command, or null; then `make` is where to make one (the command was
  // the same last frame) or left empty.
  const Stamp* FindStamp(const Placed& placed, Box* make);
  // Rows of what each pixel of `box` gets (0 where the picture leaves it alone) into a stamp.
  const Stamp& MakeStamp(uint64_t key, const Box& box, const std::vector<uint32_t>& kept);
  // The stamp with its origin at (x, y).
  void Blit(const Stamp& stamp, int x, int y);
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
  std::vector<uint32_t> textRow_;  // one row of a text's words, to blend
  std::unordered_map<uint64_t, Stamp> stamps_;  // by command hash
  std::vector<uint64_t> stampable_, stampableLast_;  // picture commands not stamped, this frame and the last (sorted)
  size_t stampWords_ = 0;
  // Damage: last frame's visible list and view, and whether the buffer still holds that frame.
  bool damageTracking_ = true;
  std::vector<Drawn> drawn_, lastDrawn_;
  FrameView drawnView_;
  bool bufferHoldsLast_ = false;
  std::vector<Box> damage_;  // this frame's rectangles (a pixel in two is drawn in each, the same)
  std::vector<Box> damageScratch_;
  Box clipTo_;               // where this pass draws: the surface, or one damaged rectangle
  PixelRegion lastDamage_;
  bool lastWhole_ = true;
};

}  // namespace engine
