#include "platform/render/Image.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/log/Log.h"

// The PNG codec lives in this one file. Static linkage keeps stb's symbols private to it, so
// another part of the engine that links Debian's libstb cannot clash with them.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO  // files are read here, so errors can name the path and the system's reason
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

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

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

uint64_t Image::NextId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

Image::Image(int width, int height) : id_(NextId()) {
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
  ++version_;
  return *this;
}

std::shared_ptr<Image> Image::DecodePng(const uint8_t* data, size_t size, std::string* error) {
  if (!data || size == 0) {
    Fail(error, "PNG data is empty");
    return nullptr;
  }
  if (size > static_cast<size_t>(INT_MAX)) {
    Fail(error, "PNG data is too large (" + std::to_string(size) + " bytes)");
    return nullptr;
  }
  int width = 0, height = 0, channels = 0;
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
    const std::string reason = std::error_code(errno, std::generic_category()).message();
    Fail(error, "Image '" + path.string() + "' cannot be opened: " + reason);
    return nullptr;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Fail(error, "Image '" + path.string() + "' cannot be read");
    return nullptr;
  }
  std::string reason;
  auto image = DecodePng(bytes.data(), bytes.size(), &reason);
  if (!image) Fail(error, "Image '" + path.string() + "': " + reason);
  return image;
}

std::vector<uint8_t> Image::EncodePng(std::string* error) const {
  std::vector<uint8_t> out;
  if (empty()) {
    Fail(error, "an empty image cannot be written as PNG");
    return out;
  }
  if (!stbi_write_png_to_func(&AppendBytes, &out, width_, height_, 4, pixels_.data(), width_ * 4)) {
    out.clear();
    Fail(error, "PNG encoding failed for a " + std::to_string(width_) + "x" + std::to_string(height_) + " image");
  }
  return out;
}

bool Image::SavePng(const std::filesystem::path& path, std::string* error) const {
  std::string reason;
  const std::vector<uint8_t> bytes = EncodePng(&reason);
  if (bytes.empty()) {
    Fail(error, "Image '" + path.string() + "' not written: " + reason);
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    const std::string why = std::error_code(errno, std::generic_category()).message();
    Fail(error, "Image '" + path.string() + "' cannot be created: " + why);
    return false;
  }
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    Fail(error, "Image '" + path.string() + "' could not be written completely");
    return false;
  }
  return true;
}

}  // namespace engine
