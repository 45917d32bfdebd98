/*
 * Keeps RGBA pictures in memory and moves them to and from PNG, decoding with stb_image and
 * encoding through PngWriter. Each change moves a picture's version on, and Touch files the
 * changed rectangle in a small ring from which ChangedSince builds the area a cached upload has to
 * refresh. Pixels written through PixelAt therefore need a Touch afterwards. LoadPng reads a file
 * and passes its bytes to DecodePng; failures end in Fail.
 */
#include "platform/render/Image.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/log/Log.h"
#include "platform/render/PngWriter.h"

// The PNG codec lives in this one file. Static linkage keeps stb's symbols private to it, so
// another part of the engine that links Debian's libstb cannot clash with them.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO  // files are read here, so errors can name the path and the system's reason
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

namespace engine {

namespace {

// Hands the message to the caller when it asked for it, otherwise logs it, so every failure is
// reported exactly once.
void Fail(std::string* error, std::string message) {
  if (error) {
    *error = std::move(message);
  } else {
    Log::Error(message);
  }
}

}  // namespace

uint64_t Image::NextId() {
  // The atomic counter keeps ids distinct when several threads create pictures; nothing else is
  // ordered by it, so relaxed is enough.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

Image::Image(int width, int height) : id_(NextId()) {
  // A zero or negative side leaves a 0x0 picture without pixels, though it still takes an id.
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

// A copy is another picture for the backends' caches: it gets its own id.
Image::Image(const Image& other)
    : width_(other.width_), height_(other.height_), pixels_(other.pixels_), id_(NextId()) {}

// Assignment keeps this picture's id and moves its version on, so a cached upload is redone.
Image& Image::operator=(const Image& other) {
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  pixels_ = other.pixels_;
  // Comes after the new size is in place, because Touch() records the region from width_ and
  // height_.
  Touch();
  return *this;
}

// The bounding box of both regions: {2, 2, 3, 3} and {10, 4, 1, 1} give {2, 2, 9, 3}. An empty
// region is skipped, so its zero corner does not stretch the box to the origin.
PixelRegion PixelRegion::Union(const PixelRegion& o) const {
  if (empty()) return o;
  if (o.empty()) return *this;
  const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  const int x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The region is cut to the picture: on one 10 wide, x -2 with width 5 is stored as x 0 with width
// 3. A region wholly outside is stored empty, but the version still moves on.
void Image::Touch(PixelRegion changed) {
  const int x0 = std::clamp(changed.x, 0, width_), y0 = std::clamp(changed.y, 0, height_);
  const int x1 = std::clamp(changed.x + changed.width, x0, width_);
  const int y1 = std::clamp(changed.y + changed.height, y0, height_);
  ++version_;
  changes_[version_ % kKeptChanges] = {x0, y0, x1 - x0, y1 - y0};
}

PixelRegion Image::ChangedSince(uint64_t version) const {
  if (version >= version_) return {};
  // Up to seven steps back are joined from the ring: from version 7 to 10 the loop reads slots 0,
  // 1 and 2. From 2 to 10 is eight steps, so the whole picture is returned.
  if (version == 0 || version_ - version >= kKeptChanges) return {0, 0, width_, height_};
  PixelRegion all;
  for (uint64_t v = version + 1; v <= version_; ++v) all = all.Union(changes_[v % kKeptChanges]);
  return all;
}

namespace {

bool UsablePngData(const uint8_t* data, size_t size, std::string* error) {
  if (!data || size == 0) {
    Fail(error, "PNG data is empty");
    return false;
  }
  // stb takes the length as an int, so both callers rely on this check before their casts.
  if (size > static_cast<size_t>(INT_MAX)) {
    Fail(error, "PNG data is too large (" + std::to_string(size) + " bytes)");
    return false;
  }
  return true;
}

}  // namespace

bool Image::ReadPngSize(const uint8_t* data, size_t size, int& width, int& height, std::string* error) {
  if (!UsablePngData(data, size, error)) return false;
  int channels = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) || width <= 0 || height <= 0) {
    const char* reason = stbi_failure_reason();
    Fail(error, std::string("PNG data cannot be decoded: ") + (reason ? reason : "unknown reason"));
    return false;
  }
  return true;
}

std::shared_ptr<Image> Image::DecodePng(const uint8_t* data, size_t size, std::string* error) {
  if (!UsablePngData(data, size, error)) return nullptr;
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels makes stb's buffer width * height * 4 bytes, the same size as pixels_,
  // so one copy fills the picture.
  stbi_uc* decoded = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
  if (!decoded) {
    const char* reason = stbi_failure_reason();
    Fail(error, std::string("PNG data cannot be decoded: ") + (reason ? reason : "unknown reason"));
    return nullptr;
  }
  auto image = std::make_shared<Image>(width, height);
  std::memcpy(image->pixels_.data(), decoded, image->pixels_.size());
  stbi_image_free(decoded);
  return image;
}

std::shared_ptr<Image> Image::LoadPng(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // errno is read at once, before another call can overwrite it.
    const std::string reason = std::error_code(errno, std::generic_category()).message();
    Fail(error, "Image '" + path.string() + "' cannot be opened: " + reason);
    return nullptr;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Fail(error, "Image '" + path.string() + "' cannot be read");
    return nullptr;
  }
  // Passing a string keeps DecodePng from logging, so the failure is reported once, with the path
  // added.
  std::string reason;
  auto image = DecodePng(bytes.data(), bytes.size(), &reason);
  if (!image) Fail(error, "Image '" + path.string() + "': " + reason);
  return image;
}

PngWriter::RowSource Image::Rows() const {
  // The source holds a bare pointer to this picture, which must outlive it and keep its pixels in
  // place while rows are read.
  return [this](int y) { return PixelAt(0, y); };
}

std::vector<uint8_t> Image::EncodePng(std::string* error) const {
  std::vector<uint8_t> out;
  if (empty()) {
    Fail(error, "an empty image cannot be written as PNG");
    return out;
  }
  std::string reason;
  const auto append = [&out](const uint8_t* data, size_t size) {
    out.insert(out.end(), data, data + size);
    return true;
  };
  if (!PngWriter::Write(width_, height_, Rows(), append, &reason)) {
    out.clear();
    Fail(error, reason);
  }
  return out;
}

bool Image::SavePng(const std::filesystem::path& path, std::string* error) const {
  // Checked before WriteFile opens the path, which would empty an existing file and then delete it
  // when the write fails.
  if (empty()) {
    Fail(error, "Image '" + path.string() + "' not written: an empty image cannot be written as PNG");
    return false;
  }
  std::string reason;
  if (!PngWriter::WriteFile(path, width_, height_, Rows(), &reason)) {
    Fail(error, reason);
    return false;
  }
  return true;
}

}  // namespace engine
