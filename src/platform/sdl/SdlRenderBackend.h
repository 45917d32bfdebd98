#pragma once
// Draws a frame's draw list with an SDL_Renderer: the window's GPU or software renderer, or the
// software renderer over the headless surface. Pictures become textures cached by image id and
// re-uploaded when the image's version moves; texts are rasterised with SDL_ttf and cached by
// what they say and how. Textures unused for a few seconds are freed.

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/RenderBackend.h"
#include "platform/sdl/SdlFonts.h"

namespace engine {

class SdlRenderBackend : public RenderBackend {
 public:
  // Neither is owned; both must outlive this backend.
  SdlRenderBackend(SDL_Renderer* renderer, SdlFonts& fonts);
  ~SdlRenderBackend() override;
  SdlRenderBackend(const SdlRenderBackend&) = delete;
  SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

  void DrawFrame(const DrawList& list, const FrameView& view) override;

  // Show the frame with SDL_RenderPresent (a window) or only flush it (an offscreen surface,
  // or a window frame that is read back before it is shown).
  void SetPresent(bool present) { present_ = present; }
  // The pixels of what was drawn last (call between DrawFrame and presenting), RGBA.
  bool ReadPixels(Image& out, std::string* error) const;
  size_t cachedTextures() const { return textures_.size() + texts_.size(); }
  bool software() const { return software_; }
  // Off: every triangle goes through SDL_RenderGeometry, as on the GPU (for tests comparing).
  void SetRectangleFastPath(bool on) { rectangles_ = on; }
  // The surface the software renderer draws into, when the caller owns it (headless): one-colour
  // triangles are then filled span by span there (TriangleFiller) instead of by SDL.
  void SetDirectSurface(SDL_Surface* surface) { direct_ = surface; }

 private:
  // The colour and alpha modulation a texture was last given: SDL rebuilds its blitter on
  // every change, even to the same value, so it is only set when it differs.
  struct Modulation {
    Uint8 r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Modulation&) const = default;
  };
  struct PictureEntry {
    SDL_Texture* texture = nullptr;
    std::weak_ptr<const Image> image;
    uint64_t version = 0;
    int64_t lastUsed = 0;
    Modulation mod;
  };
  // Software renderer only: a picture resampled once to the size it is shown at, so each
  // frame blits it pixel for pixel instead of stretching it again.
  // One copy per tint as well: switching a shared texture's modulation back and forth within
  // a frame would rebuild SDL's blitter at every switch.
  struct ScaledKey {
    uint64_t image = 0, version = 0;
    int width = 0, height = 0;
    Modulation mod;
    bool operator==(const ScaledKey&) const = default;
  };
  struct ScaledKeyHash {
    size_t operator()(const ScaledKey& k) const {
      const uint32_t m = (uint32_t{k.mod.r} << 24) | (uint32_t{k.mod.g} << 16) | (uint32_t{k.mod.b} << 8) | k.mod.a;
      return std::hash<uint64_t>()(k.image * 1000003u ^ k.version ^ (uint64_t{m} << 32)) ^
             (static_cast<size_t>(k.width) << 20) ^ static_cast<size_t>(k.height);
    }
  };
  struct ScaledEntry {
    SDL_Texture* texture = nullptr;
    int64_t lastUsed = 0;
    Modulation mod;
  };
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int64_t lastUsed = 0;
    Modulation mod;
  };

  SDL_Texture* TextureFor(const std::shared_ptr<const Image>& image);
  // The picture at exactly width x height pixels (software renderer); nullptr when it cannot
  // be made, and the caller stretches the original instead.
  ScaledEntry* ScaledFor(const Image& image, int width, int height, Modulation mod);
  void Modulate(SDL_Texture* texture, Modulation& current, Modulation wanted);
  // The software renderer's fast path: a quad that is a (turned, mirrored) rectangle of one
  // colour, showing a whole picture or none, goes through SDL's blitters instead of its much
  // slower triangle filler. False when the command is not such a quad.
  bool DrawAsRectangle(const DrawCommand& command, SDL_Texture* texture, const FrameView& view);
  PictureEntry* EntryFor(const Image* image);
  void DrawText(const DrawCommand& command, const FrameView& view);
  void Flush();  // draws the batched triangles
  void SetClip(const DrawCommand& command);
  void Evict();
  void EvictScaled();

  SDL_Renderer* renderer_;
  SdlFonts& fonts_;
  bool present_ = true;
  bool software_ = false;
  int64_t frame_ = 0;
  std::unordered_map<uint64_t, PictureEntry> textures_;
  std::unordered_map<std::string, TextEntry> texts_;
  std::unordered_map<ScaledKey, ScaledEntry, ScaledKeyHash> scaled_;

  // The batch: consecutive triangle commands with the same texture and clip.
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  SDL_Texture* batchTexture_ = nullptr;
  bool clipOn_ = false;
  SDL_Rect clip_{};
  bool warnedGeometry_ = false;
  bool rectangles_ = true;
  SDL_Surface* direct_ = nullptr;
  // Fills a one-colour, untextured command into direct_; false when it is not one.
  bool FillDirect(const DrawCommand& command, const FrameView& view);
};

}  // namespace engine
