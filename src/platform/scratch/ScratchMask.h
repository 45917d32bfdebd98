#pragma once
// A picture that a round brush paints in or wipes away: the treatment pictures of a rub step
// (foam, lipstick, blush) each sit under one mask. The mask has the picture's own resolution,
// one state per pixel (shown or hidden), and draws itself as the picture with its hidden
// pixels made transparent.
//
// Placement: the picture lies in the object's local plane, pixels / pixelsPerUnit world units
// large, with its pivot (0..1 of the picture from its bottom-left corner) at the object's
// position; the Transform moves, rotates and scales it like any sprite.
//
// The brush: a pixel is under the brush when its centre lies within `brushRadius` PIXELS OF
// THE PICTURE of the stroke. Being in picture pixels, the brush grows and shrinks with the
// picture when its transform is scaled, so the same drag covers the same part of the picture.
//
// Progress: the shown share of the picture's opaque pixels (alpha > 0); fully transparent
// pixels do not count. A picture without any opaque pixel counts all its pixels, so its
// progress still follows the brush. Kept by counting flips, so one scratch costs the brush's
// area and never a pass over the picture.
//
// Strokes, one Scratch call per frame (the zone pass calls it every frame in a rub step):
//   frame | call               | painted
//   N     | Scratch(a)         | a round dab at a (a new stroke)
//   N+1   | Scratch(b)         | the whole capsule from a to b, so a fast drag leaves no gaps
//   N+2   | EndStroke()        | nothing; the next Scratch starts a new stroke with a dab
// Fill, Clear, SetPicture and disabling the component end the stroke too.
//
// Touch input (`inputEnabled`, off by default: the game scratches with the tool's working
// point, never with the finger). When on, the pointer scratches while it is held:
//   frame | pointer event  | effect
//   N     | Down at p      | new stroke, dab at p
//   N+1   | Move to q      | capsule p..q
//   N+2   | Up at q        | capsule to q, stroke ends
//   any   | Cancel         | stroke ends
// The mask only watches pointer events; it never takes them from the colliders under it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input/Input.h"
#include "platform/math/Math.h"
#include "platform/render/Image.h"
#include "platform/render/Renderer.h"

namespace engine {

class Sprite;

// What the brush does to the pixels it covers.
enum class ScratchMode {
  Erase,    // wipes the picture away: covered pixels become hidden
  Restore,  // paints the picture in: covered pixels become shown
};

class ScratchMask : public Renderer, public PointerListener {
 public:
  // --- Settings ---
  ScratchMode mode = ScratchMode::Erase;
  float brushRadius = 24;        // picture pixels; <= 0 scratches nothing
  bool inputEnabled = false;     // scratch where the pointer drags
  Color color = Color::White();  // tint of the drawn picture

  // --- Picture ---
  // Sets the picture and starts a fresh mask: hidden in Restore mode (to be painted in),
  // shown in Erase mode (to be wiped away). A null or empty picture leaves nothing to scratch.
  void SetPicture(std::shared_ptr<const Image> picture, float pixelsPerUnit = 100, Vector2 pivot = {0.5f, 0.5f});
  void SetSprite(const Sprite& sprite);  // its image, pixels per unit and pivot
  const std::shared_ptr<const Image>& picture() const { return picture_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  Vector2 pivot() const { return pivot_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // --- Scratching ---
  // Paints (Restore) or wipes (Erase) under the brush at this world point, joined to the
  // previous point of the same stroke. Points off the picture change nothing there.
  void Scratch(Vector2 worldPoint);
  void Scratch(Vector3 worldPoint) { Scratch(worldPoint.xy()); }
  void EndStroke() { hasLast_ = false; }
  bool inStroke() const { return hasLast_; }
  void Fill();   // the whole picture shown at once (progress 1)
  void Clear();  // the whole picture hidden at once (progress 0)
  // The same two as one call, for a level that puts back saved progress.
  void SetAllShown(bool shown) { shown ? Fill() : Clear(); }

  // --- Progress ---
  float progress() const;  // 0..1; 0 without a picture
  int64_t shownCount() const { return shownCounted_; }     // counted pixels now shown
  int64_t countedPixels() const { return countedTotal_; }  // opaque pixels of the picture
  bool IsShown(int x, int y) const;  // pixel state; false outside the picture
  // Progress by a full scan of the picture and the mask, ignoring the kept count. For checks
  // and measurements; the game reads progress().
  float RecountProgress() const;

  // --- Geometry ---
  // Continuous picture pixel coordinates: x right from the left edge, y down from the top edge;
  // pixel (i, j) covers [i, i+1) x [j, j+1).
  Vector2 WorldToPixel(Vector2 world) const;
  Vector2 PixelToWorld(Vector2 pixel) const;
  // Corners in the world, bottom-left, bottom-right, top-right, top-left.
  void WorldCorners(Vector2 out[4]) const;
  bool ContainsWorldPoint(Vector2 world) const;

  // --- Drawing ---
  // The picture with hidden pixels transparent; its version moves on whenever a pixel flips.
  std::shared_ptr<const Image> visible() const { return visible_; }
  void Draw(DrawList& out) const override;

  // Bytes held by this mask: the per-pixel states and the visible picture (the picture itself
  // is a shared asset and not counted).
  size_t memoryBytes() const;
  // Counts, over the whole program, every time a mask took a picture (the only time its
  // buffers grow): a total of masks' memory that is kept as a largest-so-far needs working out
  // again only after this moved. It only counts up, so nothing resets it.
  static uint64_t PictureChanges() { return pictureChanges_.load(std::memory_order_relaxed); }

  // --- Pointer hookup (engine side) ---
  void OnEnable() override;
  void OnDisable() override;
  int pointerPriority() const override { return 100; }
  bool OnPointer(const PointerEvent& event) override;

 private:
  static inline std::atomic<uint64_t> pictureChanges_{0};
  // One byte per pixel.
  static constexpr uint8_t kShown = 1;    // the pixel is shown
  static constexpr uint8_t kCounted = 2;  // the pixel counts for progress

  void Reset(bool shown);
  void PaintCapsule(Vector2 a, Vector2 b);  // picture pixel coordinates
  void ScratchFromPointer(Vector2 screen);

  std::shared_ptr<const Image> picture_;
  std::shared_ptr<Image> visible_;
  std::vector<uint8_t> mask_;
  int width_ = 0;
  int height_ = 0;
  float pixelsPerUnit_ = 100;
  Vector2 pivot_{0.5f, 0.5f};
  int64_t countedTotal_ = 0;
  int64_t shownCounted_ = 0;
  bool hasLast_ = false;
  Vector2 last_{};  // previous stroke point, picture pixels
  bool pointerStroke_ = false;
  bool listening_ = false;
};

}  // namespace engine
