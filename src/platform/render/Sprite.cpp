/*
 * Keeps file pictures as compressed PNG bytes and decodes them only when their pixels are asked
 * for. FromFile reads just the size from the header; image() decodes when needed, notes the
 * current frame and lists the sprite for release. ReleaseUnusedPictures advances the frame clock
 * and now and then drops pixels that have gone unused, which the next image() call decodes again
 * from the bytes.
 */
#include "platform/render/Sprite.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/scene/ClassState.h"
#include "platform/storage/Resources.h"

namespace engine {

namespace {

// Registered while the program starts. Every program that uses Sprite links this file (the
// destructor below anchors Sprite's type information here), so Resources::Load<Sprite> never
// finds the loader missing.
const bool g_pngLoader = [] {
  Resources::RegisterLoader<Sprite>({".png"}, &Sprite::FromFile);
  return true;
}();

constexpr int64_t kSweepEveryFrames = 30;

}  // namespace

// The frame count of the pictures' clock and the file pictures whose pixels are in memory.
struct SpritePictures {
  int64_t frame = 1;
  // Weak references, so the list does not keep a sprite alive.
  std::vector<std::weak_ptr<const Sprite>> decoded;
};

Sprite::~Sprite() = default;

Vector2 Sprite::size() const {
  // A scale of zero or less gives a zero size instead of a division by it; 200 pixels at 100 per
  // unit are 2 units.
  if (pixelsPerUnit <= 0) return {};
  return {static_cast<float>(width()) / pixelsPerUnit, static_cast<float>(height()) / pixelsPerUnit};
}

std::shared_ptr<const Image> Sprite::image() const {
  if (!png_) return image_;
  SpritePictures& pictures = ClassState<SpritePictures>();
  // Stamped on every request, not just on a decode, because Release judges by this number whether
  // the pixels are still in use.
  lastUse_ = pictures.frame;
  if (!image_ && !broken_) {
    image_ = Decode();
    // Release removes the entry together with the pixels, so decoding again does not list the
    // sprite twice.
    if (image_) pictures.decoded.push_back(weak_from_this());
  }
  return image_;
}

std::shared_ptr<const Image> Sprite::Decode() const {
  std::string reason;
  std::shared_ptr<const Image> decoded = Image::DecodePng(png_->data(), png_->size(), &reason);
  // width() and height() were given out from the header before any decode, so pixels of another
  // size are refused.
  if (decoded && (decoded->width() != width_ || decoded->height() != height_)) {
    reason = "its pixels are not the size its header gives";
    decoded.reset();
  }
  if (!decoded) {
    broken_ = true;  // one message, not one a frame
    Log::Error("[Sprite] picture '" + (path.empty() ? name : path) + "' cannot be decoded: " + reason);
  }
  return decoded;
}

void Sprite::SetImage(std::shared_ptr<const Image> image) {
  image_ = std::move(image);
  png_.reset();
  broken_ = false;
  width_ = image_ ? image_->width() : 0;
  height_ = image_ ? image_->height() : 0;
}

std::shared_ptr<Sprite> Sprite::FromImage(std::shared_ptr<const Image> image, std::string name, float pixelsPerUnit,
                                          Vector2 pivot) {
  auto sprite = std::make_shared<Sprite>();
  sprite->SetImage(std::move(image));
  sprite->name = std::move(name);
  sprite->pixelsPerUnit = pixelsPerUnit;
  sprite->pivot = pivot;
  return sprite;
}

std::shared_ptr<Sprite> Sprite::FromFile(const AssetFile& file, std::string& error) {
  (void)g_pngLoader;
  int width = 0, height = 0;
  std::string reason;
  if (!Image::ReadPngSize(file.bytes.data(), file.bytes.size(), width, height, &reason)) {
    error = reason;
    return nullptr;
  }
  auto sprite = std::make_shared<Sprite>();  // Resources fills in the name and path
  // The sprite needs its own copy of the bytes, as decoding happens after this call and may happen
  // repeatedly.
  sprite->png_ = std::make_shared<const std::vector<uint8_t>>(file.bytes);
  sprite->width_ = width;
  sprite->height_ = height;
  return sprite;
}

size_t Sprite::Release(int64_t usedSince) {
  SpritePictures& pictures = ClassState<SpritePictures>();
  size_t released = 0;
  std::erase_if(pictures.decoded, [&](const std::weak_ptr<const Sprite>& held) {
    const std::shared_ptr<const Sprite> sprite = held.lock();
    // Entries whose sprite is gone or holds no pixels only leave the list; they do not count as
    // released.
    if (!sprite || !sprite->image_) return true;
    if (sprite->lastUse_ >= usedSince) return false;
    // Drops just the sprite's share: whoever still holds the image keeps its pixels.
    sprite->image_.reset();
    ++released;
    return true;
  });
  return released;
}

size_t Sprite::ReleaseUnusedPictures() {
  SpritePictures& pictures = ClassState<SpritePictures>();
  ++pictures.frame;
  if (pictures.frame % kSweepEveryFrames != 0) return 0;
  // Sweeps fall on multiples of kSweepEveryFrames, so at frame 90 a picture last used at exactly
  // 90 - kUnusedFrames stays and an older one goes. One that passes the limit at frame 91 waits
  // until 120.
  return Release(pictures.frame - kUnusedFrames);
}

// Passing the current frame spares only pictures already requested since the clock last advanced.
size_t Sprite::ReleaseAllUnusedPictures() { return Release(ClassState<SpritePictures>().frame); }

}  // namespace engine
