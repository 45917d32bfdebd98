#include "platform/sdl/SdlWindowBackend.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioMixer.h"
#include "platform/log/Log.h"
#include "platform/raster/FontLibrary.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "platform/sdl/PointerTranslator.h"
#include "platform/sdl/SdlLocale.h"
#include "platform/sdl/SdlRenderBackend.h"

namespace engine {

SdlWindowBackend::SdlWindowBackend() = default;

SdlWindowBackend::~SdlWindowBackend() { Close(); }

double SdlWindowBackend::FrameLimit(double realDelta, bool resumed, int targetFps, double clockLimit) {
  const double oneFrame = 1.0 / (targetFps > 0 ? targetFps : 60);
  if (resumed || realDelta > kStallSeconds) return std::min(oneFrame, clockLimit);
  return clockLimit;
}

namespace {

constexpr const char* kPlayAnyway =
    "play without a window with --headless, or in a virtual display with: xvfb-run scripts/play.sh";

bool HasText(const char* value) { return value && *value; }

}  // namespace

bool SdlWindowBackend::Open(Engine& engine, const BackendOptions& options, std::string* error) {
  Close();
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + SDL_GetError();
    Close();
    return false;
  };
  if (options.width <= 0 || options.height <= 0) {
    if (error) *error = "window size must be positive";
    return false;
  }
  // Mouse events SDL makes up from touches are ignored by the translator anyway; keeping
  // them off saves the work.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Pictures shown smaller or larger than their pixels are filtered, as the headless runner
  // filters its resampled copies.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Without a display SDL falls back to a driver that draws nowhere, and the game would run
  // unseen: say so in one line instead, and how to play anyway. A driver the user chose with
  // SDL_VIDEODRIVER is taken as asked.
  const bool driverChosen = HasText(SDL_getenv("SDL_VIDEODRIVER"));
  if (!driverChosen && !HasText(SDL_getenv("DISPLAY")) && !HasText(SDL_getenv("WAYLAND_DISPLAY"))) {
    if (error) *error = std::string("no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); ") + kPlayAnyway;
    return false;
  }
  // Only the display system that is there is tried (a Wayland probe without a Wayland
  // session prints its own complaint first).
  const bool x11 = HasText(SDL_getenv("DISPLAY")), wayland = HasText(SDL_getenv("WAYLAND_DISPLAY"));
  if (!driverChosen && x11 != wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 ? "x11" : "wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = std::string("no display could be opened (") + SDL_GetError() + "); " + kPlayAnyway;
    Close();
    return false;
  }
  videoInit_ = true;
  if (const char* driver = SDL_GetCurrentVideoDriver();
      !driverChosen && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    if (error) *error = std::string("no display to open the window on (only SDL's ") + driver + " driver started); " + kPlayAnyway;
    Close();
    return false;
  }
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) return fail("cannot open the window");
  SDL_SetWindowMinimumSize(window_, 90, 160);

  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) {
    Log::Info(std::string("[Window] no GPU renderer (") + SDL_GetError() + "); drawing in software");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    software_ = true;
  }
  if (!renderer_) return fail("cannot make a renderer");
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    Log::Info(std::string("[Window] renderer: ") + info.name);
  }

  engine_ = &engine;
  fonts_ = std::make_unique<FontLibrary>(engine.config().assetsDir / "fonts");
  fonts_->InstallMeasurer();
  InstallSdlLocale();
  draw_ = std::make_unique<SdlRenderBackend>(renderer_, *fonts_);
  pointer_ = std::make_unique<PointerTranslator>(engine.Service<PointerBoundary>());
  UpdateScreenSize();
  engine.Service<RenderSystem>().SetBackend(draw_.get());
  SeedLocalTime(engine.clock());
  // The sound card opens after the first frame is on screen: finding a device can take a
  // good part of a second (ALSA probing every card), and the window should not wait for it.
  audioPending_ = options.audio;
  lastCounter_ = SDL_GetPerformanceCounter();
  resumed_ = true;
  quit_ = false;
  return true;
}

void SdlWindowBackend::Close() {
  audio_.Close();
  if (engine_) {
    if (auto* rs = engine_->FindService<RenderSystem>(); rs && rs->backend() == draw_.get()) rs->SetBackend(nullptr);
  }
  pointer_.reset();
  draw_.reset();
  fonts_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  videoInit_ = false;
  engine_ = nullptr;
}

void SdlWindowBackend::UpdateScreenSize() {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0 || pw <= 0 || ph <= 0) {
    pw = ww;
    ph = wh;
  }
  Screen& screen = Screen::Current();
  screen.width = pw;
  screen.height = ph;
  float ddpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
    screen.dpi = ddpi * (ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f);
  pointer_->SetSurface(pw, ph, ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f,
                       wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1.0f);
}

void SdlWindowBackend::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (!paused) resumed_ = true;
  audio_.SetPaused(paused);
  engine_->ApplicationPause(paused);
}

void SdlWindowBackend::HandleEvent(const SDL_Event& e) {
  if (pointer_->Handle(e)) return;
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      quit_ = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      SetPaused(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      SetPaused(false);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          UpdateScreenSize();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          SetPaused(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          SetPaused(false);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          engine_->ApplicationFocus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          pointer_->Cancel();
          engine_->ApplicationFocus(false);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

bool SdlWindowBackend::Frame() {
  if (!engine_) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  if (quit_) return false;

  const uint64_t now = SDL_GetPerformanceCounter();
  const double realDelta = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
  lastCounter_ = now;
  Clock& clock = engine_->clock();
  const float clockLimit = clock.maximumDeltaTime();
  const double limit = FrameLimit(realDelta, resumed_, clock.targetFrameRate(), clockLimit);
  clock.SetMaximumDeltaTime(static_cast<float>(limit));
  engine_->Step(realDelta);
  clock.SetMaximumDeltaTime(clockLimit);
  resumed_ = false;
  NoteFrameDrawn();
  if (audioPending_) {
    audioPending_ = false;
    audio_.Open(engine_->Service<AudioMixer>());
    lastCounter_ = SDL_GetPerformanceCounter();  // the wait is not game time
  }

  // Pace to the target frame rate; the time spent here counts in the next frame's delta.
  const int fps = clock.targetFrameRate() > 0 ? clock.targetFrameRate() : 60;
  const double budget = 1.0 / fps;
  const double spent =
      static_cast<double>(SDL_GetPerformanceCounter() - now) / static_cast<double>(SDL_GetPerformanceFrequency());
  if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
  return !quit_ && !engine_->quitRequested();
}

bool SdlWindowBackend::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
  if (!engine_ || !draw_) {
    if (error) *error = "the window is not open";
    return false;
  }
  // Draw the scene as it stands once more and read it back before it is shown.
  RenderSystem& rs = engine_->Service<RenderSystem>();
  draw_->SetPresent(false);
  draw_->DrawFrame(rs.BuildFrame(), rs.CurrentView());
  Image picture;
  const bool read = draw_->ReadPixels(picture, error);
  SDL_RenderPresent(renderer_);
  draw_->SetPresent(true);
  if (!read) return false;
  std::string reason;
  if (!picture.SavePng(file, &reason)) {
    if (error) *error = reason;
    return false;
  }
  return true;
}

}  // namespace engine
