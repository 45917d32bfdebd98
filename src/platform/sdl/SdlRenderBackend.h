#pragma once
// Draws a frame's draw list with an SDL_Renderer: the window's GPU renderer (or SDL's software
// renderer when the machine has no GPU, and in tests that compare the window's drawing with
// the engine's rasteriser). Pictures become textures cached by image id; when a picture
// changes only its changed rectangle is uploaded again (a scratch mask under the brush). A
// picture that lands as a rectangle is one texture copy; other shapes are batched triangles.
// Texts are laid out and rasterised by the engine's FontLibrary, as in the headless runner,
// and cached as textures by what they say and how. Textures unused for a few seconds are freed.

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/raster/FontLibrary.h"
#include "platform/render/RenderBackend.h"

namespace engine {

class SdlRenderBackend : public RenderBackend {
 public:
  // Neither is owned; both must outlive this backend.
  SdlRenderBackend(SDL_Renderer* renderer, FontLibrary& fonts);
  ~SdlRenderBackend() override;
  SdlRenderBackend(const SdlRenderBackend&) = delete;
  SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

  void DrawFrame(const DrawList& list, const FrameView& view) override;

  // Show the frame with SDL_RenderPresent (a window) or only flush it (a frame that is read
  // back before it is shown).
  void SetPresent(bool present) { present_ = present; }
  // The pixels of what was drawn last (call between DrawFrame and presenting), RGBA.
  bool ReadPixels(Image& out, std::string* error) const;
  size_t cachedTextures() const { return textures_.size() + texts_.size(); }
  // Pixels uploaded to textures since the backend was made (whole pictures and changed parts).
  int64_t uploadedPixels() const { return uploadedPixels_; }

 private:
  // The colour and alpha modulation a texture was last given, set only when it differs.
  struct Modulation {
    Uint8 r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Modulation&) const = default;
  };
  struct PictureEntry {
    SDL_Texture* texture = nullptr;
    Modulation mod;
    std::weak_ptr<const Image> image;
    uint64_t version = 0;
    int64_t lastUsed = 0;
  };
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int64_t lastUsed = 0;
    Modulation mod;
  };

  SDL_Texture* TextureFor(const std::shared_ptr<const Image>& image);
  void Modulate(SDL_Texture* texture, Modulation& current, Modulation wanted);
  void DrawText(const DrawCommand& command, const FrameView& view);
  void Flush();  // draws the batched triangles
  void SetClip(const DrawCommand& command);
  void Evict();

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  bool present_ = true;
  int64_t frame_ = 0;
  int64_t uploadedPixels_ = 0;
  std::unordered_map<uint64_t, PictureEntry> textures_;
  std::unordered_map<std::string, TextEntry> texts_;

  // The batch: consecutive triangle commands with the same texture and clip.
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  SDL_Texture* batchTexture_ = nullptr;
  bool clipOn_ = false;
  SDL_Rect clip_{};
  bool warnedGeometry_ = false;
  bool warnedCopy_ = false;
};

}  // namespace engine
