#pragma once
// A picture as the scene uses it: the image, how many of its pixels make one world unit, and
// the pivot it is placed and turned around. The resource folders hand out PNG files as
// sprites:
//
//   auto face = Resources::Load<Sprite>("images/face");   // assets/images/face.png
//
// Loaded sprites take the defaults below; code may change them before use.
//
// A sprite read from a file keeps the file's compressed bytes and decodes its pixels only when
// `image()` is first asked for (drawing it, a scratch mask taking it): its size comes from the
// file's header, so layout never decodes. Pictures nobody asked for during the last
// `kUnusedFrames` frames let their pixels go (`ReleaseUnusedPictures`, run by the render
// system every frame) and decode again when next needed, so a screen or level that is gone
// holds no pixels.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Image.h"
#include "platform/storage/Asset.h"

namespace engine {

class Sprite : public Asset, public std::enable_shared_from_this<Sprite> {
 public:
  Sprite() = default;
  ~Sprite() override;  // defined in Sprite.cpp, which also registers the ".png" loader

  float pixelsPerUnit = 100;
  Vector2 pivot{0.5f, 0.5f};  // 0..1 of the picture from its bottom-left corner

  // The pixels; nullptr when there are none (or the file's pixels turn out damaged: logged
  // once, naming the file).
  std::shared_ptr<const Image> image() const;
  void SetImage(std::shared_ptr<const Image> image);
  // Whether the pixels are in memory now (a file's sprite before its first use is not).
  bool decoded() const { return image_ != nullptr; }

  int width() const { return width_; }
  int height() const { return height_; }
  // Size in world units at scale 1.
  Vector2 size() const;

  // A sprite over a picture made in memory (a downloaded thumbnail, a generated picture).
  static std::shared_ptr<Sprite> FromImage(std::shared_ptr<const Image> image, std::string name = {},
                                           float pixelsPerUnit = 100, Vector2 pivot = {0.5f, 0.5f});
  // The ".png" loader of the resource folders: nullptr and `error` when the file is no PNG.
  static std::shared_ptr<Sprite> FromFile(const AssetFile& file, std::string& error);

  // Frames a file's picture stays decoded after it was last asked for.
  static constexpr int64_t kUnusedFrames = 120;
  // Counts one frame; lets go of the pixels of file pictures unused for kUnusedFrames (every
  // frame's work is a counter; the sweep runs a few times a second). Returns the sprites
  // released.
  static size_t ReleaseUnusedPictures();
  // The same at once, for every file picture nobody asked for this frame.
  static size_t ReleaseAllUnusedPictures();

 private:
  static size_t Release(int64_t usedSince);
  std::shared_ptr<const Image> Decode() const;

  mutable std::shared_ptr<const Image> image_;
  std::shared_ptr<const std::vector<uint8_t>> png_;  // a file's bytes, decoded on demand
  mutable int64_t lastUse_ = 0;
  mutable bool broken_ = false;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace engine
