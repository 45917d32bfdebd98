#pragma once
// An RGBA picture in memory: the pixels of a PNG, a scratch mask's visible picture, a
// rasterised text. Backends upload it to the GPU and re-upload when `version` changes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Image {
 public:
  Image() : id_(NextId()) {}
  Image(int width, int height);  // transparent black
  Image(const Image& other);
  Image& operator=(const Image& other);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  // RGBA8, row-major, top row first.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  std::vector<uint8_t>& MutablePixels() { ++version_; return pixels_; }
  uint8_t* PixelAt(int x, int y) { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }
  const uint8_t* PixelAt(int x, int y) const { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }
  void Touch() { ++version_; }  // after writing through PixelAt

  uint64_t id() const { return id_; }            // unique per image, for backend caches
  uint64_t version() const { return version_; }  // changes whenever pixels change

  // PNG files. On failure: nullptr / false and `error` says why (path and decoder reason).
  // Without an `error` string the reason is logged as an error instead, so it is never lost.
  // Any PNG decodes to RGBA8 (grey, palette and RGB pictures get alpha 255).
  static std::shared_ptr<Image> LoadPng(const std::filesystem::path& path, std::string* error = nullptr);
  static std::shared_ptr<Image> DecodePng(const uint8_t* data, size_t size, std::string* error = nullptr);
  bool SavePng(const std::filesystem::path& path, std::string* error = nullptr) const;
  // The PNG file's bytes in memory; empty on failure (an empty image).
  std::vector<uint8_t> EncodePng(std::string* error = nullptr) const;

 private:
  static uint64_t NextId();
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t id_;
  uint64_t version_ = 1;
};

}  // namespace engine
