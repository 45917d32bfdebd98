#pragma once
// A picture as the scene uses it: the image, how many of its pixels make one world unit, and
// the pivot it is placed and turned around. The resource folders hand out PNG files as
// sprites:
//
//   auto face = Resources::Load<Sprite>("images/face");   // assets/images/face.png
//
// Loaded sprites take the defaults below; code may change them before use.

#include <memory>
#include <string>

#include "platform/math/Math.h"
#include "platform/render/Image.h"
#include "platform/storage/Asset.h"

namespace engine {

class Sprite : public Asset {
 public:
  Sprite() = default;
  ~Sprite() override;  // defined in Sprite.cpp, which also registers the ".png" loader

  std::shared_ptr<const Image> image;
  float pixelsPerUnit = 100;
  Vector2 pivot{0.5f, 0.5f};  // 0..1 of the picture from its bottom-left corner

  int width() const { return image ? image->width() : 0; }
  int height() const { return image ? image->height() : 0; }
  // Size in world units at scale 1.
  Vector2 size() const;

  // A sprite over a picture made in memory (a downloaded thumbnail, a generated picture).
  static std::shared_ptr<Sprite> FromImage(std::shared_ptr<const Image> image, std::string name = {},
                                           float pixelsPerUnit = 100, Vector2 pivot = {0.5f, 0.5f});
  // The ".png" loader of the resource folders: nullptr and `error` on a broken file.
  static std::shared_ptr<Sprite> FromFile(const AssetFile& file, std::string& error);
};

}  // namespace engine
