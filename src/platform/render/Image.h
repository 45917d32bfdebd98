#pragma once
// An RGBA picture in memory: the pixels of a PNG, a scratch mask's visible picture, a
// rasterised text. Backends upload it to the GPU and re-upload when `version` changes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/PngWriter.h"

namespace engine {

// A rectangle of pixels: x right, y down from the top-left pixel.
struct PixelRegion {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRegion&) const = default;
  PixelRegion Union(const PixelRegion& o) const;
};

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
  std::vector<uint8_t>& MutablePixels() {
    Touch();
    return pixels_;
  }
  uint8_t* PixelAt(int x, int y) { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }
  const uint8_t* PixelAt(int x, int y) const { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }
  void Touch() { Touch({0, 0, width_, height_}); }  // after writing through PixelAt
  // After writing only inside `changed`: an upload of the picture copies just that part.
  void Touch(PixelRegion changed);
  // What changed since the picture had `version`: empty when nothing did, the whole picture
  // when that version is too far back to know.
  PixelRegion ChangedSince(uint64_t version) const;

  uint64_t id() const { return id_; }            // unique per image, for backend caches
  uint64_t version() const { return version_; }  // changes whenever pixels change

  // PNG files. On failure: nullptr / false and `error` says why (path and decoder reason).
  // Without an `error` string the reason is logged as an error instead, so it is never lost.
  // Any PNG decodes to RGBA8 (grey, palette and RGB pictures get alpha 255).
  static std::shared_ptr<Image> LoadPng(const std::filesystem::path& path, std::string* error = nullptr);
  static std::shared_ptr<Image> DecodePng(const uint8_t* data, size_t size, std::string* error = nullptr);
  // Only the size from the PNG's header, without decoding its pixels.
  static bool ReadPngSize(const uint8_t* data, size_t size, int& width, int& height, std::string* error = nullptr);
  bool SavePng(const std::filesystem::path& path, std::string* error = nullptr) const;
  // The PNG file's bytes in memory; empty on failure (an empty image).
  std::vector<uint8_t> EncodePng(std::string* error = nullptr) const;

 private:
  static constexpr size_t kKeptChanges = 8;
  static uint64_t NextId();
  PngWriter::RowSource Rows() const;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t id_;
  uint64_t version_ = 1;
  std::array<PixelRegion, kKeptChanges> changes_{};  // by version % kKeptChanges
};

}  // namespace engine
