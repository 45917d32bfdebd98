#include "platform/scratch/ScratchMask.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Transform.h"

namespace engine {

namespace {

// A range of x on one row, in continuous pixel coordinates; empty when lo > hi.
struct Span {
  double lo = 1, hi = 0;
  bool empty() const { return lo > hi; }
  void Merge(Span o) {
    if (o.empty()) return;
    if (empty()) {
      *this = o;
    } else {
      lo = std::min(lo, o.lo);
      hi = std::max(hi, o.hi);
    }
  }
  void Intersect(Span o) {
    lo = std::max(lo, o.lo);
    hi = std::min(hi, o.hi);
  }
};

constexpr double kInf = 1e30;

// Where on the row y the disc of radius r around c lies.
Span DiscSpan(double cx, double cy, double r, double y) {
  const double dy = y - cy;
  const double rest = r * r - dy * dy;
  if (rest < 0) return {};
  const double half = std::sqrt(rest);
  return {cx - half, cx + half};
}

// The x for which k * x + m lies within [lo, hi].
Span LinearSpan(double k, double m, double lo, double hi) {
  if (k == 0) return (m >= lo && m <= hi) ? Span{-kInf, kInf} : Span{};
  const double x0 = (lo - m) / k;
  const double x1 = (hi - m) / k;
  return k > 0 ? Span{x0, x1} : Span{x1, x0};
}

// Where on the row y the band along segment a..b lies: points whose projection falls within
// the segment and whose distance from its line is at most r.
Span BandSpan(double ax, double ay, double dx, double dy, double r, double y) {
  const double length2 = dx * dx + dy * dy;
  // Projection: (x - ax) * dx + (y - ay) * dy in [0, length2].
  Span along = LinearSpan(dx, (y - ay) * dy - ax * dx, 0, length2);
  // Side: dx * (y - ay) - dy * (x - ax) in [-r*L, r*L].
  const double reach = r * std::sqrt(length2);
  along.Intersect(LinearSpan(-dy, dx * (y - ay) + dy * ax, -reach, reach));
  return along;
}

bool Finite(Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Brings n mask bytes to the brush's state, eight at a time (one bit per byte for "shown",
// one for "counted"). Returns how many flipped and adds the counted flips (signed) to
// `countedDelta`.
int64_t ApplyRun(uint8_t* m, size_t n, bool show, int64_t& countedDelta) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;  // the "shown" bit of every byte
  const uint64_t target = show ? kOnes : 0;
  int64_t flips = 0, counted = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t old;
    std::memcpy(&old, m + i, 8);
    const uint64_t flipped = (old ^ target) & kOnes;
    const uint64_t countedFlipped = flipped & (old >> 1);  // the "counted" bit moved onto bit 0
    // Each byte holds 0 or 1; multiplying by kOnes sums them into the top byte.
    flips += static_cast<int64_t>((flipped * kOnes) >> 56);
    counted += static_cast<int64_t>((countedFlipped * kOnes) >> 56);
    const uint64_t next = (old & ~kOnes) | target;
    std::memcpy(m + i, &next, 8);
  }
  const uint8_t bit = show ? 1 : 0;
  for (; i < n; ++i) {
    const uint8_t old = m[i];
    const int flipped = (old ^ bit) & 1;
    flips += flipped;
    counted += flipped & (old >> 1);
    m[i] = static_cast<uint8_t>((old & ~1) | bit);
  }
  countedDelta += show ? counted : -counted;
  return flips;
}

// Sets the alpha of n RGBA pixels to 0, two pixels per word.
void ClearAlpha(uint8_t* rgba, size_t n) {
  constexpr uint64_t kKeepRgb =
      std::endian::native == std::endian::little ? 0x00FFFFFF00FFFFFFull : 0xFFFFFF00FFFFFF00ull;
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    uint64_t two;
    std::memcpy(&two, rgba + i * 4, 8);
    two &= kKeepRgb;
    std::memcpy(rgba + i * 4, &two, 8);
  }
  if (i < n) rgba[i * 4 + 3] = 0;
}

}  // namespace

// --- Picture ---------------------------------------------------------------------------------

void ScratchMask::SetPicture(std::shared_ptr<const Image> picture, float pixelsPerUnit, Vector2 pivot) {
  if (picture && picture->empty()) picture.reset();
  pictureChanges_.fetch_add(1, std::memory_order_relaxed);
  picture_ = std::move(picture);
  pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
  pivot_ = pivot;
  width_ = picture_ ? picture_->width() : 0;
  height_ = picture_ ? picture_->height() : 0;
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  mask_.assign(count, 0);
  countedTotal_ = 0;
  if (picture_) {
    const uint8_t* px = picture_->pixels().data();
    for (size_t i = 0; i < count; ++i) {
      if (px[i * 4 + 3] != 0) {
        mask_[i] = kCounted;
        ++countedTotal_;
      }
    }
    if (countedTotal_ == 0) {
      std::fill(mask_.begin(), mask_.end(), kCounted);
      countedTotal_ = static_cast<int64_t>(count);
    }
    visible_ = std::make_shared<Image>(*picture_);
  } else {
    visible_.reset();
  }
  Reset(mode == ScratchMode::Erase);
}

void ScratchMask::SetSprite(const Sprite& sprite) { SetPicture(sprite.image(), sprite.pixelsPerUnit, sprite.pivot); }

void ScratchMask::Reset(bool shown) {
  EndStroke();
  if (!visible_) {
    shownCounted_ = 0;
    return;
  }
  uint8_t* vis = visible_->MutablePixels().data();  // moves the version on
  const uint8_t* px = picture_->pixels().data();
  const size_t count = mask_.size();
  for (size_t i = 0; i < count; ++i) {
    mask_[i] = static_cast<uint8_t>(shown ? (mask_[i] | kShown) : (mask_[i] & ~kShown));
    vis[i * 4 + 3] = shown ? px[i * 4 + 3] : 0;
  }
  shownCounted_ = shown ? countedTotal_ : 0;
}

void ScratchMask::Fill() { Reset(true); }
void ScratchMask::Clear() { Reset(false); }

// --- Scratching ------------------------------------------------------------------------------

void ScratchMask::Scratch(Vector2 worldPoint) {
  if (!visible_ || !transform() || !Finite(worldPoint)) return;
  const Vector2 p = WorldToPixel(worldPoint);
  if (!Finite(p)) return;
  PaintCapsule(hasLast_ ? last_ : p, p);
  last_ = p;
  hasLast_ = true;
}

// Every pixel whose centre lies within brushRadius of the segment a..b, row by row: on each row
// the capsule (two discs and the band between them) covers one run of pixels, so the cost is
// the number of covered pixels plus one step per row.
void ScratchMask::PaintCapsule(Vector2 a, Vector2 b) {
  const double r = brushRadius;
  if (!(r > 0)) return;
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  const double dx = bx - ax, dy = by - ay;
  const bool isDab = dx * dx + dy * dy < 1e-12;

  // Rows whose centre (j + 0.5) can be reached, clipped to the picture before any cast.
  const double top = std::clamp(std::min(ay, by) - r - 0.5, -1.0, static_cast<double>(height_));
  const double bottom = std::clamp(std::max(ay, by) + r - 0.5, -1.0, static_cast<double>(height_));
  const int j0 = std::max(0, static_cast<int>(std::ceil(top)));
  const int j1 = std::min(height_ - 1, static_cast<int>(std::floor(bottom)));
  if (j0 > j1) return;

  const bool show = mode == ScratchMode::Restore;
  const uint8_t* pic = picture_->pixels().data();
  uint8_t* vis = visible_->PixelAt(0, 0);
  int64_t flips = 0;
  int64_t countedDelta = 0;
  PixelRegion changed;
  const size_t w = static_cast<size_t>(width_);

  for (int j = j0; j <= j1; ++j) {
    const double y = j + 0.5;
    Span span = DiscSpan(ax, ay, r, y);
    if (!isDab) {
      span.Merge(DiscSpan(bx, by, r, y));
      span.Merge(BandSpan(ax, ay, dx, dy, r, y));
    }
    if (span.empty()) continue;
    // Pixel i is covered when its centre i + 0.5 lies within the span.
    const double left = std::clamp(span.lo - 0.5, -1.0, static_cast<double>(width_));
    const double right = std::clamp(span.hi - 0.5, -1.0, static_cast<double>(width_));
    const int i0 = std::max(0, static_cast<int>(std::ceil(left)));
    const int i1 = std::min(width_ - 1, static_cast<int>(std::floor(right)));
    if (i0 > i1) continue;

    const size_t rowStart = static_cast<size_t>(j) * w + static_cast<size_t>(i0);
    const size_t n = static_cast<size_t>(i1 - i0 + 1);
    const int64_t rowFlips = ApplyRun(mask_.data() + rowStart, n, show, countedDelta);
    if (rowFlips == 0) continue;  // a brush at rest leaves the drawn picture alone
    flips += rowFlips;
    changed = changed.Union({i0, j, i1 - i0 + 1, 1});
    uint8_t* v = vis + rowStart * 4;
    if (show) {
      std::memcpy(v, pic + rowStart * 4, n * 4);  // shown pixels are the picture's own
    } else {
      // Hidden pixels keep the picture's colour with alpha 0, so filtering at the edge of a
      // painted region does not darken it.
      ClearAlpha(v, n);
    }
  }
  if (flips > 0) {
    shownCounted_ += countedDelta;
    visible_->Touch(changed);  // the drawn picture is uploaded again only there
  }
}

// --- Progress --------------------------------------------------------------------------------

float ScratchMask::progress() const {
  if (countedTotal_ <= 0) return 0;
  return static_cast<float>(static_cast<double>(shownCounted_) / static_cast<double>(countedTotal_));
}

bool ScratchMask::IsShown(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return (mask_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] & kShown) != 0;
}

float ScratchMask::RecountProgress() const {
  if (!picture_) return 0;
  const uint8_t* px = picture_->pixels().data();
  const size_t count = mask_.size();
  int64_t opaque = 0, shownOpaque = 0, shownAll = 0;
  for (size_t i = 0; i < count; ++i) {
    const int isOpaque = px[i * 4 + 3] != 0;
    const int isShown = mask_[i] & kShown;
    opaque += isOpaque;
    shownOpaque += isOpaque & isShown;
    shownAll += isShown;
  }
  if (opaque == 0) return count ? static_cast<float>(static_cast<double>(shownAll) / static_cast<double>(count)) : 0;
  return static_cast<float>(static_cast<double>(shownOpaque) / static_cast<double>(opaque));
}

// --- Geometry --------------------------------------------------------------------------------

Vector2 ScratchMask::WorldToPixel(Vector2 world) const {
  const Transform* t = transform();
  const Vector3 local = t ? t->InverseTransformPoint(Vector3(world)) : Vector3(world);
  return {local.x * pixelsPerUnit_ + pivot_.x * static_cast<float>(width_),
          static_cast<float>(height_) - (local.y * pixelsPerUnit_ + pivot_.y * static_cast<float>(height_))};
}

Vector2 ScratchMask::PixelToWorld(Vector2 pixel) const {
  const Vector3 local{(pixel.x - pivot_.x * static_cast<float>(width_)) / pixelsPerUnit_,
                      (static_cast<float>(height_) - pixel.y - pivot_.y * static_cast<float>(height_)) / pixelsPerUnit_, 0};
  const Transform* t = transform();
  return t ? t->TransformPoint(local).xy() : local.xy();
}

void ScratchMask::WorldCorners(Vector2 out[4]) const {
  const auto w = static_cast<float>(width_), h = static_cast<float>(height_);
  out[0] = PixelToWorld({0, h});
  out[1] = PixelToWorld({w, h});
  out[2] = PixelToWorld({w, 0});
  out[3] = PixelToWorld({0, 0});
}

bool ScratchMask::ContainsWorldPoint(Vector2 world) const {
  if (!picture_) return false;
  const Vector2 p = WorldToPixel(world);
  return p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(width_) && p.y <= static_cast<float>(height_);
}

// --- Drawing ---------------------------------------------------------------------------------

void ScratchMask::Draw(DrawList& out) const {
  if (!visible_ || shownCounted_ == 0 || color.a <= 0) return;
  Vector2 corners[4];
  WorldCorners(corners);
  out.AddQuad(corners, color, visible_, false, sortingLayer, sortingOrder);
}

size_t ScratchMask::memoryBytes() const {
  return mask_.capacity() + (visible_ ? visible_->pixels().capacity() : 0);
}

// --- Pointer ---------------------------------------------------------------------------------

void ScratchMask::OnEnable() {
  if (Engine* e = Engine::TryGet(); e && !listening_) {
    e->Service<Input>().AddListener(this);
    listening_ = true;
  }
}

void ScratchMask::OnDisable() {
  EndStroke();
  pointerStroke_ = false;
  if (!listening_) return;
  listening_ = false;
  if (Engine* e = Engine::TryGet())
    if (Input* input = e->FindService<Input>()) input->RemoveListener(this);
}

void ScratchMask::ScratchFromPointer(Vector2 screen) {
  const Camera* camera = Camera::main();
  if (!camera) return;
  Scratch(camera->ScreenToWorldPoint(screen).xy());
}

bool ScratchMask::OnPointer(const PointerEvent& event) {
  if (!inputEnabled) {
    if (pointerStroke_) {
      pointerStroke_ = false;
      EndStroke();
    }
    return false;
  }
  switch (event.phase) {
    case PointerPhase::Down:
      EndStroke();
      pointerStroke_ = true;
      ScratchFromPointer(event.position);
      break;
    case PointerPhase::Move:
      if (pointerStroke_) ScratchFromPointer(event.position);
      break;
    case PointerPhase::Up:
      if (pointerStroke_) ScratchFromPointer(event.position);
      [[fallthrough]];
    case PointerPhase::Cancel:
      if (pointerStroke_) EndStroke();
      pointerStroke_ = false;
      break;
  }
  return false;
}

}  // namespace engine
