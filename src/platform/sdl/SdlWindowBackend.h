#pragma once
// The game in a real window: a resizable portrait window (540x960 unless asked otherwise),
// the GPU renderer or, when there is none, SDL's software renderer; the mouse and the first
// finger as the pointer; the sound card through the engine's mixer.
//
// What reaches the components (Engine::ApplicationPause / Focus / Quit):
//   SDL event                                   | engine call
//   SDL_APP_WILLENTERBACKGROUND, window minimised | ApplicationPause(true)  (save before a kill)
//   SDL_APP_DIDENTERFOREGROUND, window restored   | ApplicationPause(false)
//   window focus gained / lost                    | ApplicationFocus(true / false)
//   SDL_QUIT, SDL_APP_TERMINATING                 | Frame() returns false; the program quits
// The frame after a resume, or after a stall longer than kStallSeconds, advances game time by
// one frame only, so tweens and routines do not jump; real time still counts all of it.
// Frames are paced to the clock's target frame rate (60 when none is set). The sound card is
// opened right after the first frame is shown.

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>

#include "platform/sdl/PlatformBackend.h"
#include "platform/sdl/SdlAudioDevice.h"

namespace engine {

class PointerTranslator;
class FontLibrary;
class SdlRenderBackend;

class SdlWindowBackend : public PlatformBackend {
 public:
  static constexpr double kStallSeconds = 0.25;

  SdlWindowBackend();
  ~SdlWindowBackend() override;

  bool Open(Engine& engine, const BackendOptions& options, std::string* error) override;
  bool Frame() override;
  bool SaveScreenshot(const std::filesystem::path& file, std::string* error) override;
  void Close() override;

  bool software() const { return software_; }  // the software renderer is in use
  SDL_Window* window() const { return window_; }

  // The game time one frame may advance: one frame's worth after a resume or a stall,
  // otherwise the clock's own limit.
  static double FrameLimit(double realDelta, bool resumed, int targetFps, double clockLimit);

 private:
  void HandleEvent(const SDL_Event& e);
  void UpdateScreenSize();
  void SetPaused(bool paused);

  Engine* engine_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<SdlRenderBackend> draw_;
  std::unique_ptr<PointerTranslator> pointer_;
  SdlAudioDevice audio_;
  bool software_ = false;
  bool quit_ = false;
  bool paused_ = false;
  bool resumed_ = true;  // the first frame counts as one
  uint64_t lastCounter_ = 0;
  bool videoInit_ = false;
  bool audioPending_ = false;  // open the sound card after the first frame
};

}  // namespace engine
