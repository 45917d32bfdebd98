#include "platform/render/Sprite.h"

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

}  // namespace

Sprite::~Sprite() = default;

Vector2 Sprite::size() const {
  if (pixelsPerUnit <= 0) return {};
  return {static_cast<float>(width()) / pixelsPerUnit, static_cast<float>(height()) / pixelsPerUnit};
}

std::shared_ptr<Sprite> Sprite::FromImage(std::shared_ptr<const Image> image, std::string name, float pixelsPerUnit,
                                          Vector2 pivot) {
  auto sprite = std::make_shared<Sprite>();
  sprite->image = std::move(image);
  sprite->name = std::move(name);
  sprite->pixelsPerUnit = pixelsPerUnit;
  sprite->pivot = pivot;
  return sprite;
}

std::shared_ptr<Sprite> Sprite::FromFile(const AssetFile& file, std::string& error) {
  (void)g_pngLoader;
  std::string reason;
  auto image = Image::DecodePng(file.bytes.data(), file.bytes.size(), &reason);
  if (!image) {
    error = reason;
    return nullptr;
  }
  return FromImage(std::move(image));  // Resources fills in the name and path
}

}  // namespace engine
