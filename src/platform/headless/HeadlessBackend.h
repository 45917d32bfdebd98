#pragma once
// The game without a window, a display or a sound card: for tests, benchmarks and the bot.
// - Clock: every Frame() is one 1/60 s frame of simulated time; real time and the local
//   date-time (the system's at Open, unless already set) advance with it, never with the machine.
// - Drawing: the engine's own rasteriser into its RGBA buffer (no SDL); screenshots are PNGs
//   written straight from that buffer.
// - Sound: none is played; the mixer, with no device attached, still moves playheads. With
//   BackendOptions::audioOut the mixer is driven on the main thread instead: after each frame
//   exactly 1/60 s (800 frames at 48 kHz) is mixed and appended to the WAV file, so the same
//   run always writes the same samples.
// - Input: PointerDown/Move/Up and the touches enter the engine's pointer boundary as the
//   window's mouse and fingers do, so they reach the game exactly as real input does (next
//   frame). A frame feed (a replayed recording) may give each frame its time step and events.

#include <memory>
#include <vector>

#include "platform/input/InputRecording.h"
#include "platform/math/Math.h"
#include "platform/render/Image.h"
#include "platform/render/RenderBackend.h"
#include "platform/sdl/PlatformBackend.h"

namespace engine {

class FontLibrary;
class Rasteriser;
class WavWriter;

class HeadlessBackend : public PlatformBackend {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;
  static constexpr int kAudioRate = 48000;
  static constexpr int kAudioFramesPerFrame = kAudioRate / 60;

  HeadlessBackend();
  ~HeadlessBackend() override;

  // Fails (with the reason) when the surface cannot be made or audioOut cannot be written.
  bool Open(Engine& engine, const BackendOptions& options, std::string* error) override;
  bool Frame() override;
  bool SaveScreenshot(const std::filesystem::path& file, std::string* error) override;
  // Finishes the WAV file of audioOut; false, with the reason logged, when it could not be.
  void Close() override;

  // Drawing every frame on or off (off: the scene is only drawn when pixels are asked for).
  void SetRendering(bool on);
  bool rendering() const { return rendering_; }

  // Frames come from `feed` (not owned; null: fixed 1/60 s frames and no input of its own).
  void SetFrameFeed(FrameFeed* feed) { feed_ = feed; }

  // --- Injected pointer, surface pixels; delivered at the start of the next frame ---
  void PointerDown(Vector2 p);
  void PointerMove(Vector2 p);
  void PointerUp(Vector2 p);
  void TouchDown(int finger, Vector2 p);  // fingers other than the first are ignored
  void TouchMove(int finger, Vector2 p);
  void TouchUp(int finger, Vector2 p);

  // The last frame (drawn now if this frame was not); an empty image when closed.
  Image ReadPixels();
  int64_t frames() const { return frames_; }
  // The drawing code and its buffer; null when closed.
  Rasteriser* rasteriser() const { return draw_.get(); }
  // Wall-clock milliseconds the last DrawFrame took (0 when the frame was not drawn).
  double lastDrawMs() const { return lastDrawMs_; }

 private:
  void Enter(RawPointerKind kind, Vector2 p, int64_t finger = 0);
  bool DrawNow();
  void RecordAudio();

  Engine* engine_ = nullptr;
  int width_ = 0, height_ = 0;
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<Rasteriser> draw_;
  std::unique_ptr<RenderBackend> timed_;  // draw_ behind a stopwatch
  FrameFeed* feed_ = nullptr;
  bool rendering_ = true;
  bool drawnThisFrame_ = false;
  int64_t frames_ = 0;
  std::unique_ptr<WavWriter> audioOut_;
  std::vector<float> mixBuffer_;
  double lastDrawMs_ = 0;
};

}  // namespace engine
