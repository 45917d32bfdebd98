#pragma once
// What the program's frame loop runs on: the SDL window (SdlWindowBackend), the headless
// runner (HeadlessBackend) or, in the browser build, the page (src/platform/web/WebBackend).
// All feed input through the engine's pointer boundary; they differ in the clock, the surface
// and the sound card.
//
// Lifetime: Open after the engine exists, Close (or destroy the backend) before the engine goes.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class Engine;

struct BackendOptions {
  int width = 540;   // surface (headless) or window client size, pixels
  int height = 960;
  std::string title = "Lumora Makeover";
  bool render = true;  // headless only: draw every frame (off: nothing is drawn until asked)
  bool audio = true;   // window only: open the sound card
  // Headless only: record the mixed sound of the whole run (music and effects) into this 16-bit
  // stereo 48 kHz WAV file. Empty: nothing is mixed, playheads just follow the clock.
  std::filesystem::path audioOut;
  // Browser only: every frame is 1/60 s of game time, as headless (the bot's runs, which then
  // play and draw exactly as headless does); off, frames follow the display's real time.
  bool simulatedTime = false;
};

class PlatformBackend {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~PlatformBackend() = default;

  // False, with the reason in `error`, when the backend cannot run at all.
  virtual bool Open(Engine& engine, const BackendOptions& options, std::string* error) = 0;
  // One frame: events, one engine step, drawing. False once the program should stop (the
  // window was closed, or the game asked to quit).
  virtual bool Frame() = 0;
  // A PNG of the scene as it stands now (the last frame's state).
  virtual bool SaveScreenshot(const std::filesystem::path& file, std::string* error) = 0;
  virtual void Close() = 0;

  // When the first frame was drawn (steady clock); empty before.
  std::optional<TimePoint> firstFrameDrawn() const { return firstFrame_; }

 protected:
  void NoteFrameDrawn() {
    if (!firstFrame_) firstFrame_ = std::chrono::steady_clock::now();
  }

 private:
  std::optional<TimePoint> firstFrame_;
};

class Clock;

// The player's local date-time now, read once by a backend to start the engine's clock from.
double SystemLocalSeconds();
// Starts the clock's local date-time from the system's, unless it was set already (a test or
// a tool that runs the game on a chosen date sets it before opening the backend).
void SeedLocalTime(Clock& clock);

}  // namespace engine
