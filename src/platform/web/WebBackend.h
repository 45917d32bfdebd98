#pragma once
// The game in a browser page (the WebAssembly build). One frame per animation frame, from the
// page's main loop (emscripten_set_main_loop in the program's main):
// - Drawing: the engine's own rasteriser, the same code and the same pixels as the headless
//   runner; its RGBA buffer is put on the page's canvas (putImageData) after every frame.
// - Clock: the display's real time between frames (at most 0.1 s a step), or with
//   BackendOptions::simulatedTime exactly 1/60 s a frame, as headless.
// - Input: the canvas's mouse and touch events enter the engine's pointer boundary as the
//   window's do: mouse positions in the canvas's CSS pixels times its pixel ratio, fingers as
//   0..1 of the canvas. The page's default handling (scrolling, zooming) is prevented.
// - Sound: OpenAL (Web Audio underneath). The mixer is driven on the main thread: after each
//   frame the source's queue is topped up to about 80 ms. Browsers start audio suspended; the
//   first tap or click resumes it.
// - Saves: the data folder is IDBFS, loaded before the game starts (by main); whenever an
//   atomic write completed (a save, the preferences, the event log) it is flushed to the
//   browser's storage at the end of that frame.
// - Size: the page gives the canvas a new pixel size when the window turns or resizes
//   (RequestSize); the next frame is drawn into a buffer of that size.
// - Locale: navigator.languages.

#include <memory>
#include <string>
#include <vector>

#include "platform/input/PointerBoundary.h"
#include "platform/sdl/PlatformBackend.h"

namespace engine {

class FontLibrary;
class Rasteriser;

class WebBackend : public PlatformBackend {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;
  static constexpr int kAudioRate = 48000;

  WebBackend();
  ~WebBackend() override;

  bool Open(Engine& engine, const BackendOptions& options, std::string* error) override;
  bool Frame() override;
  // A PNG of the last frame in the page's memory file system (main offers it to the page).
  bool SaveScreenshot(const std::filesystem::path& file, std::string* error) override;
  void Close() override;

  // The page's canvas gets a new pixel size (the window turned or resized): taken at the start
  // of the next frame, which is drawn at that size. Sizes that are not positive are ignored.
  void RequestSize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // Milliseconds the last frame's engine step and drawing took (the page's frame-time figures).
  double lastFrameMs() const { return lastFrameMs_; }

  // --- From the page's event callbacks (main thread) ---
  void EnterPointer(RawPointerKind kind, float x, float y, int64_t finger = 0);
  void SetCssSize(double width, double height);
  void ResumeAudio();

 private:
  struct Audio;
  void Resize(int width, int height);
  void Present();
  void PumpAudio();
  void FlushSaves();

  Engine* engine_ = nullptr;
  int width_ = 0, height_ = 0;
  double cssWidth_ = 0, cssHeight_ = 0;
  bool simulatedTime_ = false;
  double lastNow_ = 0;
  double lastFrameMs_ = 0;
  int wantedWidth_ = 0, wantedHeight_ = 0;  // a size the page asked for, until the next frame
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<Rasteriser> draw_;
  std::unique_ptr<Audio> audio_;
  uint64_t flushedWrites_ = 0;
  bool flushing_ = false;
};

}  // namespace engine
