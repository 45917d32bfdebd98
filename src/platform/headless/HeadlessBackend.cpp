/*
 * Runs the engine one step per call, with the software rasteriser as its render backend and, on
 * request, a WAV file taking the mixed sound. Opening builds fonts, rasteriser and timer in the
 * order they depend on each other and hooks them into the engine's services; closing unhooks them
 * before destroying them. Each frame takes its time step, and perhaps input, from the feed, steps
 * the engine, then records sound. A flag tells requests for pixels whether the current frame is
 * already in the buffer.
 */
#include "platform/headless/HeadlessBackend.h"

#include <chrono>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/WavWriter.h"
#include "platform/log/Log.h"
#include "platform/raster/FontLibrary.h"
#include "platform/raster/Rasteriser.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "platform/input/PointerBoundary.h"
#include "platform/sdl/SdlLocale.h"

namespace engine {

namespace {

// The rasteriser with the wall-clock time of each frame's drawing noted.
class TimedDrawing : public RenderBackend {
 public:
  // Both references point at things the backend owns, so this object must be destroyed before the
  // rasteriser.
  TimedDrawing(Rasteriser& draw, double& lastMs) : draw_(draw), lastMs_(lastMs) {}
  void DrawFrame(const DrawList& list, const FrameView& view) override {
    const auto start = std::chrono::steady_clock::now();
    draw_.DrawFrame(list, view);
    lastMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  Rasteriser& draw_;
  double& lastMs_;
};

}  // namespace

HeadlessBackend::HeadlessBackend() = default;

HeadlessBackend::~HeadlessBackend() { Close(); }

bool HeadlessBackend::Open(Engine& engine, const BackendOptions& options, std::string* error) {
  Close();
  if (options.width <= 0 || options.height <= 0) {
    if (error) *error = "surface size must be positive";
    return false;
  }
  engine_ = &engine;
  Screen& screen = Screen::Current();
  screen.width = options.width;
  screen.height = options.height;

  width_ = options.width;
  height_ = options.height;
  fonts_ = std::make_unique<FontLibrary>(engine.config().assetsDir / "fonts");
  fonts_->InstallMeasurer();
  InstallSdlLocale();
  draw_ = std::make_unique<Rasteriser>(*fonts_);
  draw_->Resize(width_, height_);
  draw_->Clear(Color::Black());
  timed_ = std::make_unique<TimedDrawing>(*draw_, lastDrawMs_);
  engine.Service<PointerBoundary>().SetSurface(options.width, options.height);
  SeedLocalTime(engine.clock());
  // Needs engine_ and timed_ in place, since it hands the timed rasteriser to the RenderSystem.
  SetRendering(options.render);
  if (!options.audioOut.empty()) {
    auto wav = std::make_unique<WavWriter>();
    std::string reason;
    if (!wav->Open(options.audioOut, 2, kAudioRate, &reason)) {
      if (error) *error = "--audio-out: " + reason;
      // audioOut_ is still empty here, so Close unhooks the drawing and leaves the mixer's mode
      // alone.
      Close();
      return false;
    }
    audioOut_ = std::move(wav);
    // 800 frames of 2 channels make 1600 floats, a buffer that every frame reuses.
    mixBuffer_.assign(static_cast<size_t>(kAudioFramesPerFrame) * 2, 0.0f);
    engine.Service<AudioMixer>().SetDeviceMode(AudioMixer::DeviceMode::MainThread);
  }
  return true;
}

void HeadlessBackend::Close() {
  if (engine_) {
    // A backend set by someone else is left in place. Ours is removed while timed_ still exists,
    // so the RenderSystem never holds a dangling pointer to it.
    if (auto* rs = engine_->FindService<RenderSystem>(); rs && rs->backend() == timed_.get()) rs->SetBackend(nullptr);
    if (audioOut_)
      if (auto* mixer = engine_->FindService<AudioMixer>()) mixer->SetDeviceMode(AudioMixer::DeviceMode::None);
  }
  if (audioOut_) {
    std::string reason;
    if (!audioOut_->Close(&reason)) Log::Error("[Headless] the recorded sound is incomplete: " + reason);
    audioOut_.reset();
  }
  timed_.reset();
  draw_.reset();
  fonts_.reset();
  engine_ = nullptr;
}

void HeadlessBackend::SetRendering(bool on) {
  rendering_ = on;
  if (engine_) engine_->Service<RenderSystem>().SetBackend(on ? timed_.get() : nullptr);
}

bool HeadlessBackend::Frame() {
  if (!engine_) return false;
  // Cleared before the step, so it stays 0 when nothing is drawn.
  lastDrawMs_ = 0;
  double seconds = kFrameSeconds;
  // The feed may replace the default step, and its events enter before the engine steps. When it
  // has no more frames, nothing is stepped, counted or recorded.
  if (feed_ && !feed_->NextFrame(engine_->Service<PointerBoundary>(), seconds)) return false;
  engine_->Step(seconds);
  ++frames_;
  RecordAudio();
  drawnThisFrame_ = rendering_;
  NoteFrameDrawn();
  return !engine_->quitRequested();
}

void HeadlessBackend::RecordAudio() {
  if (!audioOut_ || !audioOut_->open()) return;
  // The length stays at 800 frames even when a feed gives a different time step.
  engine_->Service<AudioMixer>().Mix(mixBuffer_.data(), kAudioFramesPerFrame, 2, kAudioRate);
  std::string reason;
  // A failed Append closes the file, so the open() test above skips later frames and the error is
  // logged once.
  if (!audioOut_->Append(mixBuffer_.data(), kAudioFramesPerFrame, &reason))
    Log::Error("[Headless] recording the sound stopped: " + reason);
}

bool HeadlessBackend::DrawNow() {
  if (!engine_ || !draw_) return false;
  RenderSystem& rs = engine_->Service<RenderSystem>();
  // Draws through draw_ rather than timed_, so it works with rendering off and leaves lastDrawMs_
  // unchanged.
  draw_->DrawFrame(rs.BuildFrame(), rs.CurrentView());
  drawnThisFrame_ = true;
  return true;
}

Image HeadlessBackend::ReadPixels() {
  Image out;
  if (!draw_) return out;
  // Before the first Frame() each call draws afresh; after that, one drawing serves every request
  // until the next frame.
  if (!drawnThisFrame_ || frames_ == 0) DrawNow();
  return draw_->ToImage();
}

bool HeadlessBackend::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
  if (!draw_) {
    if (error) *error = "the headless backend is not open";
    return false;
  }
  if (!drawnThisFrame_ || frames_ == 0) DrawNow();
  return draw_->SavePng(file, error);
}

void HeadlessBackend::Enter(RawPointerKind kind, Vector2 p, int64_t finger) {
  if (!engine_) return;
  PointerBoundary& boundary = engine_->Service<PointerBoundary>();
  // Fingers enter as fractions of the surface while mouse positions stay in pixels: on a 540 by
  // 960 surface a touch at (270, 480) becomes (0.5, 0.5).
  if (kind == RawPointerKind::FingerDown || kind == RawPointerKind::FingerMove || kind == RawPointerKind::FingerUp)
    p = {p.x / static_cast<float>(boundary.width()), p.y / static_cast<float>(boundary.height())};
  boundary.Enter({kind, p.x, p.y, finger});
}

void HeadlessBackend::PointerDown(Vector2 p) { Enter(RawPointerKind::MouseDown, p); }
void HeadlessBackend::PointerMove(Vector2 p) { Enter(RawPointerKind::MouseMove, p); }
void HeadlessBackend::PointerUp(Vector2 p) { Enter(RawPointerKind::MouseUp, p); }
void HeadlessBackend::TouchDown(int finger, Vector2 p) { Enter(RawPointerKind::FingerDown, p, finger); }
void HeadlessBackend::TouchMove(int finger, Vector2 p) { Enter(RawPointerKind::FingerMove, p, finger); }
void HeadlessBackend::TouchUp(int finger, Vector2 p) { Enter(RawPointerKind::FingerUp, p, finger); }

}  // namespace engine
