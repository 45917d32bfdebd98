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

// A picture that lands on screen as a rectangle (turned or mirrored or not) over a rectangle
// of whole texels, in one colour: what SDL_RenderCopyEx draws.
struct RectCopy {
  SDL_Rect src{};
  SDL_FRect dst{};
  double angle = 0;  // degrees, clockwise on screen, about the middle of dst
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  SDL_Color color{};
};

float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }

// SDL's software renderer maps a texture into each triangle on its own, and the two halves of
// a scaled or turned picture come out shifted against each other by a few texels: a half-wiped
// mask then shows straight-edged triangles where the brush left round strokes, and a large
// background a seam along its diagonal. Every picture of the game is a quad, so a quad that is
// a rectangle on screen is drawn as one copy of its texture rectangle instead, in both
// renderers; any other shape still goes through triangles.
bool AsRectCopy(const DrawCommand& c, const FrameView& view, int texWidth, int texHeight, RectCopy& out) {
  if (c.vertices.size() != 4 || c.indices.size() != 6 || texWidth <= 0 || texHeight <= 0) return false;
  const Color color = c.vertices[0].color;
  for (const Vertex& v : c.vertices)
    if (v.color.r != color.r || v.color.g != color.g || v.color.b != color.b || v.color.a != color.a) return false;
  float u0 = c.vertices[0].uv.x, u1 = u0, v0 = c.vertices[0].uv.y, v1 = v0;
  for (const Vertex& v : c.vertices) {
    u0 = std::min(u0, v.uv.x), u1 = std::max(u1, v.uv.x);
    v0 = std::min(v0, v.uv.y), v1 = std::max(v1, v.uv.y);
  }
  if (!(u1 > u0) || !(v1 > v0)) return false;
  // Each vertex at one corner of the texture rectangle: corner[0] top-left, [1] top-right,
  // [2] bottom-left, [3] bottom-right (in texture rows).
  int corner[4] = {-1, -1, -1, -1};
  auto at = [](float value, float a, float b) { return value == a ? 0 : value == b ? 1 : -1; };
  for (int i = 0; i < 4; ++i) {
    const int cu = at(c.vertices[static_cast<size_t>(i)].uv.x, u0, u1);
    const int cv = at(c.vertices[static_cast<size_t>(i)].uv.y, v0, v1);
    if (cu < 0 || cv < 0 || corner[cu + 2 * cv] >= 0) return false;
    corner[cu + 2 * cv] = i;
  }
  // The two triangles must share a diagonal (so together they cover the quad once).
  auto has = [&](int tri, int vertex) {
    for (int k = 0; k < 3; ++k)
      if (c.indices[static_cast<size_t>(tri * 3 + k)] == vertex) return true;
    return false;
  };
  int shared[2], n = 0;
  for (int i = 0; i < 4; ++i)
    if (has(0, i) && has(1, i)) {
      if (n == 2) return false;
      shared[n++] = i;
    }
  if (n != 2) return false;
  const bool diagonal = (shared[0] == corner[0] && shared[1] == corner[3]) ||
                        (shared[0] == corner[3] && shared[1] == corner[0]) ||
                        (shared[0] == corner[1] && shared[1] == corner[2]) ||
                        (shared[0] == corner[2] && shared[1] == corner[1]);
  if (!diagonal) return false;
  // Whole texels only: a copy takes an integer source rectangle.
  const float sx0 = u0 * static_cast<float>(texWidth), sx1 = u1 * static_cast<float>(texWidth);
  const float sy0 = v0 * static_cast<float>(texHeight), sy1 = v1 * static_cast<float>(texHeight);
  for (float s : {sx0, sx1, sy0, sy1})
    if (std::fabs(s - std::round(s)) > 1e-3f) return false;

  auto screen = [&](int i) {
    const Vector2 p = c.vertices[static_cast<size_t>(i)].position;
    return c.screenSpace ? p : view.WorldToScreen(p);
  };
  const Vector2 a = screen(corner[0]), b = screen(corner[1]), d = screen(corner[2]), e = screen(corner[3]);
  const Vector2 ex{b.x - a.x, b.y - a.y}, ey{d.x - a.x, d.y - a.y};
  const float w = std::sqrt(Dot(ex, ex)), h = std::sqrt(Dot(ey, ey));
  if (!(w > 1e-3f) || !(h > 1e-3f) || !std::isfinite(w) || !std::isfinite(h)) return false;
  if (std::fabs(Dot(ex, ey)) > 1e-3f * w * h) return false;  // sheared: not a rectangle
  const float slack = 0.05f + 1e-4f * (w + h);
  if (std::fabs(a.x + ex.x + ey.x - e.x) > slack || std::fabs(a.y + ex.y + ey.y - e.y) > slack) return false;

  double angle = std::atan2(static_cast<double>(ex.y), static_cast<double>(ex.x)) * 180.0 / 3.14159265358979323846;
  const bool mirrored = ex.x * ey.y - ex.y * ey.x < 0;  // the texture's rows run up the screen
  int flip = mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
  if (std::fabs(angle) > 90) {  // a half turn as mirroring both ways: no rotation to resample
    angle += angle > 0 ? -180 : 180;
    flip ^= SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL;
  }
  if (std::fabs(angle) < 1e-4) angle = 0;
  const float cx = a.x + 0.5f * (ex.x + ey.x), cy = a.y + 0.5f * (ex.y + ey.y);
  out.src = {static_cast<int>(std::lround(sx0)), static_cast<int>(std::lround(sy0)),
             static_cast<int>(std::lround(sx1 - sx0)), static_cast<int>(std::lround(sy1 - sy0))};
  out.dst = {cx - 0.5f * w, cy - 0.5f * h, w, h};
  out.angle = angle;
  out.flip = static_cast<SDL_RendererFlip>(flip);
  out.color = ToSdl(color);
  return true;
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
    e.mod = {};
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
    PictureEntry* picture = texture ? &textures_[command.texture->id()] : nullptr;
    RectCopy copy;
    if (picture && AsRectCopy(command, view, command.texture->width(), command.texture->height(), copy)) {
      Flush();
      batchTexture_ = nullptr;
      Modulate(texture, picture->mod, {copy.color.r, copy.color.g, copy.color.b, copy.color.a});
      if (SDL_RenderCopyExF(renderer_, texture, &copy.src, &copy.dst, copy.angle, nullptr, copy.flip) != 0 &&
          !warnedCopy_) {
        warnedCopy_ = true;
        Log::Error(std::string("[Render] drawing a picture failed: ") + SDL_GetError());
      }
      continue;
    }
    // Triangles take their colour from the vertices; the texture itself stays unmodulated.
    if (picture) Modulate(texture, picture->mod, {});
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
