#include "platform/sdl/SdlRenderBackend.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"

namespace engine {

namespace {

constexpr int64_t kEvictAfterFrames = 180;

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

SDL_Rect ToSdlRect(const Rect& r) {
  const int x0 = static_cast<int>(std::floor(r.x));
  const int y0 = static_cast<int>(std::floor(r.y));
  const int x1 = static_cast<int>(std::ceil(r.x + r.width));
  const int y1 = static_cast<int>(std::ceil(r.y + r.height));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

SdlRenderBackend::SdlRenderBackend(SDL_Renderer* renderer, FontLibrary& fonts) : renderer_(renderer), fonts_(fonts) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SdlRenderBackend::~SdlRenderBackend() {
  for (auto& [id, e] : textures_) SDL_DestroyTexture(e.texture);
  for (auto& [key, e] : texts_) SDL_DestroyTexture(e.texture);
}

SDL_Texture* SdlRenderBackend::TextureFor(const std::shared_ptr<const Image>& image) {
  if (!image || image->empty()) return nullptr;
  PictureEntry& e = textures_[image->id()];
  e.lastUsed = frame_;
  if (e.texture && e.version == image->version()) return e.texture;
  int tw = 0, th = 0;
  if (e.texture) SDL_QueryTexture(e.texture, nullptr, nullptr, &tw, &th);
  // The same texture, a known version: only what changed since is uploaded again.
  PixelRegion changed = e.texture ? image->ChangedSince(e.version) : PixelRegion{};
  if (!e.texture || tw != image->width() || th != image->height()) {
    changed = {0, 0, image->width(), image->height()};
    if (e.texture) SDL_DestroyTexture(e.texture);
    e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image->width(),
                                  image->height());
    if (!e.texture) {
      Log::Error("[Render] cannot make a " + std::to_string(image->width()) + "x" + std::to_string(image->height()) +
                 " texture: " + SDL_GetError());
      textures_.erase(image->id());
      return nullptr;
    }
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  }
  if (!changed.empty()) {
    const SDL_Rect rect{changed.x, changed.y, changed.width, changed.height};
    SDL_UpdateTexture(e.texture, &rect, image->PixelAt(changed.x, changed.y), image->width() * 4);
    uploadedPixels_ += static_cast<int64_t>(changed.width) * changed.height;
  }
  e.image = image;
  e.version = image->version();
  return e.texture;
}

void SdlRenderBackend::SetClip(const DrawCommand& command) {
  const bool on = command.clipped;
  const SDL_Rect rect = on ? ToSdlRect(command.clip) : SDL_Rect{};
  if (on == clipOn_ && (!on || (rect.x == clip_.x && rect.y == clip_.y && rect.w == clip_.w && rect.h == clip_.h)))
    return;
  Flush();
  clipOn_ = on;
  clip_ = rect;
  SDL_RenderSetClipRect(renderer_, on ? &clip_ : nullptr);
}

void SdlRenderBackend::Flush() {
  if (!indices_.empty()) {
    if (SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size())) != 0 &&
        !warnedGeometry_) {
      warnedGeometry_ = true;
      Log::Error(std::string("[Render] drawing triangles failed: ") + SDL_GetError());
    }
  }
  vertices_.clear();
  indices_.clear();
}

void SdlRenderBackend::Modulate(SDL_Texture* texture, Modulation& current, Modulation wanted) {
  if (current == wanted) return;
  if (current.r != wanted.r || current.g != wanted.g || current.b != wanted.b)
    SDL_SetTextureColorMod(texture, wanted.r, wanted.g, wanted.b);
  if (current.a != wanted.a) SDL_SetTextureAlphaMod(texture, wanted.a);
  current = wanted;
}

void SdlRenderBackend::DrawText(const DrawCommand& command, const FrameView& view) {
  const TextRun& run = command.text;
  if (run.text.empty() || command.tint.a <= 0) return;
  const TextPlacement place = TextPlacement::Of(command, view);
  if (place.pixelSize < 1) return;
  std::string key;
  place.Key(run, key);
  TextEntry* entry = nullptr;
  if (auto it = texts_.find(key); it != texts_.end()) {
    entry = &it->second;
  } else {
    const TextBitmap bitmap = fonts_.Render(run.text, run.font, place.pixelSize, place.wrapWidth, place.align);
    if (bitmap.empty()) return;  // nothing drawable (only spaces) or no font at all
    // White, with the coverage as alpha: the tint is the texture's modulation.
    std::vector<uint32_t> rgba(bitmap.coverage.size());
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = 0x00FFFFFFu | (static_cast<uint32_t>(bitmap.coverage[i]) << 24);
    TextEntry made;
    made.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, bitmap.width,
                                     bitmap.height);
    made.width = bitmap.width;
    made.height = bitmap.height;
    if (!made.texture) return;
    SDL_UpdateTexture(made.texture, nullptr, rgba.data(), bitmap.width * 4);
    SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
    entry = &texts_.emplace(std::move(key), made).first->second;
  }
  entry->lastUsed = frame_;

  const SDL_Color tint = ToSdl(command.tint);
  Modulate(entry->texture, entry->mod, {tint.r, tint.g, tint.b, tint.a});
  const SDL_FRect dst{static_cast<float>(place.Left(entry->width)), static_cast<float>(place.Top(entry->height)),
                      static_cast<float>(entry->width), static_cast<float>(entry->height)};
  SDL_RenderCopyF(renderer_, entry->texture, nullptr, &dst);
}

void SdlRenderBackend::DrawFrame(const DrawList& list, const FrameView& view) {
  ++frame_;
  SDL_RenderSetClipRect(renderer_, nullptr);
  clipOn_ = false;
  const SDL_Color bg = ToSdl(view.background);
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
  SDL_RenderClear(renderer_);

  batchTexture_ = nullptr;
  for (const DrawCommand& command : list.commands()) {
    if (!command.screenSpace && !view.hasCamera) continue;
    SetClip(command);
    if (command.kind == DrawCommand::Kind::Text) {
      Flush();
      DrawText(command, view);
      continue;
    }
    if (command.indices.empty() || command.vertices.empty()) continue;
    const int count = static_cast<int>(command.vertices.size());
    // A malformed command (an index past its vertices, a broken triangle) is skipped whole
    // rather than shifting every later triangle of the batch.
    if (command.indices.size() % 3 != 0 ||
        std::any_of(command.indices.begin(), command.indices.end(), [count](int i) { return i < 0 || i >= count; }))
      continue;
    SDL_Texture* texture = TextureFor(command.texture);
    if (command.texture && !texture) continue;  // a picture that cannot be shown is skipped
    if (texture != batchTexture_) {
      Flush();
      batchTexture_ = texture;
    }
    const int base = static_cast<int>(vertices_.size());
    for (const Vertex& v : command.vertices) {
      const Vector2 p = command.screenSpace ? v.position : view.WorldToScreen(v.position);
      vertices_.push_back({{p.x, p.y}, ToSdl(v.color), {v.uv.x, v.uv.y}});
    }
    for (int i : command.indices) indices_.push_back(base + i);
  }
  Flush();
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (present_) {
    SDL_RenderPresent(renderer_);
  } else {
    SDL_RenderFlush(renderer_);
  }
  if (frame_ % 60 == 0) Evict();
}

bool SdlRenderBackend::ReadPixels(Image& out, std::string* error) const {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
    if (error) *error = std::string("no drawing surface: ") + SDL_GetError();
    return false;
  }
  Image picture(w, h);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, picture.MutablePixels().data(), w * 4) != 0) {
    if (error) *error = std::string("cannot read the frame back: ") + SDL_GetError();
    return false;
  }
  // The surface's alpha means nothing once the frame is on screen: make it opaque.
  std::vector<uint8_t>& px = picture.MutablePixels();
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  out = std::move(picture);
  return true;
}

void SdlRenderBackend::Evict() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.image.expired() || frame_ - it->second.lastUsed > kEvictAfterFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
