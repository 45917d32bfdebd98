#include "platform/sdl/SdlRenderBackend.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"
#include "platform/sdl/TriangleFiller.h"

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

int WrappedAlign(TextAlign a) {
  switch (a) {
    case TextAlign::UpperCenter:
    case TextAlign::MiddleCenter:
    case TextAlign::LowerCenter:
      return TTF_WRAPPED_ALIGN_CENTER;
    case TextAlign::UpperRight:
    case TextAlign::MiddleRight:
    case TextAlign::LowerRight:
      return TTF_WRAPPED_ALIGN_RIGHT;
    default:
      return TTF_WRAPPED_ALIGN_LEFT;
  }
}

// 0 left / upper, 1 centre / middle, 2 right / lower.
int Column(TextAlign a) { return static_cast<int>(a) % 3; }
int Row(TextAlign a) { return static_cast<int>(a) / 3; }

}  // namespace

SdlRenderBackend::SdlRenderBackend(SDL_Renderer* renderer, SdlFonts& fonts) : renderer_(renderer), fonts_(fonts) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlRenderBackend::~SdlRenderBackend() {
  for (auto& [id, e] : textures_) SDL_DestroyTexture(e.texture);
  for (auto& [key, e] : texts_) SDL_DestroyTexture(e.texture);
  for (auto& [key, e] : scaled_) SDL_DestroyTexture(e.texture);
}

SDL_Texture* SdlRenderBackend::TextureFor(const std::shared_ptr<const Image>& image) {
  if (!image || image->empty()) return nullptr;
  PictureEntry& e = textures_[image->id()];
  e.lastUsed = frame_;
  if (e.texture && e.version == image->version()) return e.texture;
  int tw = 0, th = 0;
  if (e.texture) SDL_QueryTexture(e.texture, nullptr, nullptr, &tw, &th);
  if (!e.texture || tw != image->width() || th != image->height()) {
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
  SDL_UpdateTexture(e.texture, nullptr, image->pixels().data(), image->width() * 4);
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

SdlRenderBackend::PictureEntry* SdlRenderBackend::EntryFor(const Image* image) {
  if (!image) return nullptr;
  auto it = textures_.find(image->id());
  return it == textures_.end() ? nullptr : &it->second;
}

void SdlRenderBackend::Modulate(SDL_Texture* texture, Modulation& current, Modulation wanted) {
  if (current == wanted) return;
  if (current.r != wanted.r || current.g != wanted.g || current.b != wanted.b)
    SDL_SetTextureColorMod(texture, wanted.r, wanted.g, wanted.b);
  if (current.a != wanted.a) SDL_SetTextureAlphaMod(texture, wanted.a);
  current = wanted;
}

SdlRenderBackend::ScaledEntry* SdlRenderBackend::ScaledFor(const Image& image, int width, int height,
                                                           Modulation mod) {
  if (width < 1 || height < 1 || width > 4096 || height > 4096) return nullptr;
  const ScaledKey key{image.id(), image.version(), width, height, mod};
  if (auto it = scaled_.find(key); it != scaled_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  // The pixels are only read: SDL wants a non-const pointer for a surface it will not write.
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.pixels().data()), image.width(),
                                                        image.height(), 32, image.width() * 4, SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  ScaledEntry made;
  const bool same = width == image.width() && height == image.height();
  if (src) SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);  // a copy, not a blend over black
  if (src && dst && (same ? SDL_BlitSurface(src, nullptr, dst, nullptr) : SDL_SoftStretchLinear(src, nullptr, dst, nullptr)) == 0) {
    // The tint is baked into the copy's pixels: SDL's blitters for modulated textures are
    // several times slower than its plain alpha blit.
    if (!(mod == Modulation{}) && SDL_LockSurface(dst) == 0) {
      for (int y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(dst->pixels) + static_cast<ptrdiff_t>(y) * dst->pitch;
        for (int x = 0; x < width; ++x) {
          uint8_t* p = row + x * 4;
          p[0] = static_cast<uint8_t>((p[0] * mod.r + 127) / 255);
          p[1] = static_cast<uint8_t>((p[1] * mod.g + 127) / 255);
          p[2] = static_cast<uint8_t>((p[2] * mod.b + 127) / 255);
          p[3] = static_cast<uint8_t>((p[3] * mod.a + 127) / 255);
        }
      }
      SDL_UnlockSurface(dst);
    }
    made.texture = SDL_CreateTextureFromSurface(renderer_, dst);
    if (made.texture) SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
  }
  if (src) SDL_FreeSurface(src);
  if (dst) SDL_FreeSurface(dst);
  if (!made.texture) return nullptr;
  made.lastUsed = frame_;
  return &scaled_.emplace(key, made).first->second;
}

bool SdlRenderBackend::FillDirect(const DrawCommand& command, const FrameView& view) {
  if (!direct_ || command.texture) return false;
  const Color color = command.vertices.front().color;
  for (const Vertex& v : command.vertices)
    if (!(v.color == color)) return false;
  Flush();
  SDL_RenderFlush(renderer_);  // what SDL has queued lands first
  const SDL_Rect clip = clipOn_ ? clip_ : SDL_Rect{0, 0, direct_->w, direct_->h};
  const SDL_Color c = ToSdl(color);
  auto at = [&](int i) {
    const Vector2 p = command.vertices[static_cast<size_t>(i)].position;
    return command.screenSpace ? p : view.WorldToScreen(p);
  };
  for (size_t i = 0; i + 2 < command.indices.size(); i += 3)
    TriangleFiller::Fill(direct_, clip, at(command.indices[i]), at(command.indices[i + 1]), at(command.indices[i + 2]), c);
  return true;
}

bool SdlRenderBackend::DrawAsRectangle(const DrawCommand& command, SDL_Texture* texture, const FrameView& view) {
  static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
  static constexpr Vector2 kUv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  if (command.vertices.size() != 4 || command.indices.size() != 6) return false;
  for (int i = 0; i < 6; ++i)
    if (command.indices[static_cast<size_t>(i)] != kQuad[i]) return false;
  const Color color = command.vertices[0].color;
  Vector2 p[4];
  for (int i = 0; i < 4; ++i) {
    const Vertex& v = command.vertices[static_cast<size_t>(i)];
    if (!(v.color == color)) return false;
    if (texture && (std::fabs(v.uv.x - kUv[i].x) > 1e-4f || std::fabs(v.uv.y - kUv[i].y) > 1e-4f)) return false;
    p[i] = command.screenSpace ? v.position : view.WorldToScreen(v.position);
  }
  // p0 bottom-left, p1 bottom-right, p2 top-right, p3 top-left of the picture.
  const Vector2 right = p[1] - p[0];
  const Vector2 down = p[0] - p[3];
  const float w = right.Length();
  const float h = down.Length();
  if (w < 1e-3f || h < 1e-3f) return true;  // nothing to see
  if (std::fabs(Vector2::Dot(right, down)) > 1e-3f * w * h) return false;  // sheared
  if (Vector2::Distance(p[2], p[3] + right) > 0.05f) return false;       // not a parallelogram
  const bool mirrored = right.x * down.y - right.y * down.x < 0;
  double angle = std::atan2(right.y, right.x) * 180.0 / 3.14159265358979323846;
  if (std::fabs(angle) < 1e-3) angle = 0;
  const Vector2 centre = (p[0] + p[2]) * 0.5f;

  const SDL_Color c = ToSdl(color);
  if (!texture) {
    if (angle != 0 && std::fabs(std::fabs(angle) - 180) > 1e-3 && std::fabs(std::fabs(angle) - 90) > 1e-3) return false;
    const bool quarter = std::fabs(std::fabs(angle) - 90) <= 1e-3;
    const float rw = quarter ? h : w;
    const float rh = quarter ? w : h;
    const SDL_FRect rect{centre.x - rw * 0.5f, centre.y - rh * 0.5f, rw, rh};
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &rect);
    return true;
  }
  int tw = 0, th = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  SDL_FRect dst{centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
  const Modulation wanted{c.r, c.g, c.b, c.a};
  Modulation* mod = nullptr;
  bool tintBaked = false;
  PictureEntry* entry = EntryFor(command.texture.get());
  if (entry) mod = &entry->mod;
  // Shown at another size: blit a copy resampled to that size (made once, kept while used).
  const int iw = static_cast<int>(std::lround(w));
  const int ih = static_cast<int>(std::lround(h));
  if ((iw != tw || ih != th || !(wanted == Modulation{})) && command.texture) {
    if (ScaledEntry* scaled = ScaledFor(*command.texture, iw, ih, wanted)) {
      texture = scaled->texture;
      mod = nullptr;  // the copy carries the tint
      tintBaked = true;
      tw = iw;
      th = ih;
    }
  }
  // A picture shown at its own size is copied pixel for pixel (SDL's fastest blit).
  if (iw == tw && ih == th) dst = {std::round(centre.x - static_cast<float>(tw) * 0.5f),
                                   std::round(centre.y - static_cast<float>(th) * 0.5f), static_cast<float>(tw),
                                   static_cast<float>(th)};
  if (mod) {
    Modulate(texture, *mod, wanted);
  } else if (!tintBaked) {
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
  }
  if (angle == 0 && !mirrored) {
    SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
  } else {
    SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, angle, nullptr, mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
  }
  return true;
}

void SdlRenderBackend::DrawText(const DrawCommand& command, const FrameView& view) {
  const TextRun& run = command.text;
  if (run.text.empty() || command.tint.a <= 0) return;
  // World text is given in world units with its box's (x, y) at the bottom-left corner.
  Rect box = run.rect;
  float px = run.size;
  if (!command.screenSpace) {
    const Vector2 topLeft = view.WorldToScreen({box.x, box.y + box.height});
    box = {topLeft.x, topLeft.y, box.width * view.pixelsPerUnit, box.height * view.pixelsPerUnit};
    px = run.size * view.pixelsPerUnit;
  }
  const int pixelSize = static_cast<int>(std::lround(px));
  if (pixelSize < 1) return;
  const int wrap = run.wrap && box.width >= 1 ? static_cast<int>(std::floor(box.width)) : 0;
  const int align = WrappedAlign(run.align);

  std::string key;
  key.reserve(run.text.size() + run.font.size() + 24);
  key.append(run.font).append(1, '\0').append(std::to_string(pixelSize)).append(1, '\0');
  key.append(std::to_string(wrap)).append(1, '\0').append(std::to_string(align)).append(1, '\0').append(run.text);
  TextEntry* entry = nullptr;
  if (auto it = texts_.find(key); it != texts_.end()) {
    entry = &it->second;
  } else {
    TTF_Font* font = fonts_.Get(run.font, pixelSize);
    if (!font) return;
    TTF_SetFontWrappedAlign(font, align);
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, run.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                          static_cast<Uint32>(wrap));
    if (!surface) return;  // nothing drawable (only spaces) or a font failure
    TextEntry made;
    made.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    made.width = surface->w;
    made.height = surface->h;
    SDL_FreeSurface(surface);
    if (!made.texture) return;
    SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
    entry = &texts_.emplace(std::move(key), made).first->second;
  }
  entry->lastUsed = frame_;

  const float w = static_cast<float>(entry->width);
  const float h = static_cast<float>(entry->height);
  const float x = box.x + (box.width - w) * 0.5f * static_cast<float>(Column(run.align));
  const float y = box.y + (box.height - h) * 0.5f * static_cast<float>(Row(run.align));
  const SDL_Color tint = ToSdl(command.tint);
  Modulate(entry->texture, entry->mod, {tint.r, tint.g, tint.b, tint.a});
  const SDL_FRect dst{std::round(x), std::round(y), w, h};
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
    if (software_ && rectangles_ && vertices_.empty() && DrawAsRectangle(command, texture, view)) continue;
    if (software_ && !texture && FillDirect(command, view)) continue;
    if (software_ && rectangles_ && !vertices_.empty() && command.vertices.size() == 4) {
      // Keep the order: what is batched goes out before a rectangle is blitted over it.
      Flush();
      if (DrawAsRectangle(command, texture, view)) continue;
    }
    if (texture != batchTexture_) {
      Flush();
      batchTexture_ = texture;
      // Triangles carry their colour in their vertices; the texture itself stays unmodulated.
      if (PictureEntry* entry = EntryFor(command.texture.get())) Modulate(texture, entry->mod, {});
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
  EvictScaled();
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

void SdlRenderBackend::EvictScaled() {
  // Resampled copies go as soon as a frame did not use them: an animated size makes a new one
  // every frame, and the old ones must not pile up.
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    if (it->second.lastUsed < frame_) {
      SDL_DestroyTexture(it->second.texture);
      it = scaled_.erase(it);
    } else {
      ++it;
    }
  }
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
