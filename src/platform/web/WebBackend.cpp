/*
 * Runs the engine inside a browser page: canvas for the picture, DOM events for input, OpenAL for
 * sound. Open builds the fonts, the rasteriser and the callbacks, and Close takes them down again;
 * engine_ being set marks the backend as open. Between the two, each Frame steps the engine,
 * copies the pixels to the canvas, feeds the audio and asks the page to persist finished writes.
 * Input arrives through static callbacks that carry the backend as user data and pass it on to the
 * engine's PointerBoundary.
 */
#include "platform/web/WebBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "platform/audio/AudioMixer.h"
#include "platform/localization/DeviceLocale.h"
#include "platform/log/Log.h"
#include "platform/raster/FontLibrary.h"
#include "platform/raster/Rasteriser.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Files.h"

namespace engine {

namespace {

constexpr const char* kCanvas = "#canvas";

// navigator.languages, comma-separated ("de-DE,en").
EM_JS(char*, WebLanguages, (), {
  const list = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language || ""];
  return stringToNewUTF8(list.join(","));
});

// Lists the browser's languages in its order of preference. "de-DE,en" gives two locales, German
// first; names that parse to no language are dropped. The text was allocated on the JavaScript
// side with malloc, so it is freed here once the stream has copied it.
std::vector<Locale> BrowserLocales() {
  std::vector<Locale> out;
  char* text = WebLanguages();
  std::stringstream in(text ? text : "");
  std::free(text);
  for (std::string name; std::getline(in, name, ',');) {
    Locale l = DeviceLocale::Parse(name);
    if (!l.language.empty()) out.push_back(l);
  }
  return out;
}

WebBackend* Self(void* user) { return static_cast<WebBackend*>(user); }

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
  // Only the primary button presses and releases. Moves pass whatever their button field says,
  // since no button changes in them.
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  const auto x = static_cast<float>(e->targetX), y = static_cast<float>(e->targetY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      // Must happen inside the event handler: browsers let audio start only in response to a
      // user's action.
      Self(user)->ResumeAudio();
      Self(user)->EnterPointer(RawPointerKind::MouseDown, x, y);
      break;
    case EMSCRIPTEN_EVENT_MOUSEMOVE: Self(user)->EnterPointer(RawPointerKind::MouseMove, x, y); break;
    case EMSCRIPTEN_EVENT_MOUSEUP: Self(user)->EnterPointer(RawPointerKind::MouseUp, x, y); break;
    default: return EM_FALSE;
  }
  return EM_TRUE;
}

// Turns touch positions into fractions of the canvas, unlike the mouse handler, which passes
// pixels. A touch at x 180 on a canvas shown 360 wide enters as 0.5. The touch identifier goes
// along, so that several fingers stay apart.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
  double w = 0, h = 0;
  emscripten_get_element_css_size(kCanvas, &w, &h);
  if (w <= 0 || h <= 0) return EM_TRUE;
  if (type == EMSCRIPTEN_EVENT_TOUCHSTART) Self(user)->ResumeAudio();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The event lists the other fingers on the screen too; without this test, lifting one finger
    // would lift them all.
    if (!t.isChanged) continue;
    const auto x = static_cast<float>(t.targetX / w), y = static_cast<float>(t.targetY / h);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART: Self(user)->EnterPointer(RawPointerKind::FingerDown, x, y, t.identifier); break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE: Self(user)->EnterPointer(RawPointerKind::FingerMove, x, y, t.identifier); break;
      case EMSCRIPTEN_EVENT_TOUCHEND: Self(user)->EnterPointer(RawPointerKind::FingerUp, x, y, t.identifier); break;
      case EMSCRIPTEN_EVENT_TOUCHCANCEL: Self(user)->EnterPointer(RawPointerKind::Cancel, x, y, t.identifier); break;
      default: break;
    }
  }
  return EM_TRUE;  // no scrolling, no zooming, no mouse events made up from the touch
}

// Setting a null callback removes the handler. This has to run before the backend goes away,
// because the handlers hold a raw pointer to it.
void Unregister() {
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, nullptr);
}

}  // namespace

// OpenAL over Web Audio: one streaming source fed from the mixer.
struct WebBackend::Audio {
  // Together the buffers hold 4096 frames, about 85 ms at 48 kHz. That is how long a frame may
  // stall before the sound breaks off; more buffers would add delay.
  static constexpr int kBuffers = 4;
  static constexpr int kFramesPerBuffer = 1024;  // about 21 ms at 48 kHz

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  ALuint source = 0;
  std::array<ALuint, kBuffers> buffers{};
  std::vector<ALuint> free;
  std::vector<float> mix;
  std::vector<int16_t> pcm;
  bool running = false;  // the page's audio context was resumed

  // Acquires device, context, then source and buffers. A failure on the way goes through Fail,
  // which stores the reason if asked for, releases what was already acquired and returns false.
  bool Open(std::string* why) {
    device = alcOpenDevice(nullptr);
    if (!device) return Fail(why, "no audio device");
    context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) return Fail(why, "no audio context");
    alGenSources(1, &source);
    alGenBuffers(kBuffers, buffers.data());
    if (alGetError() != AL_NO_ERROR) return Fail(why, "no audio source");
    free.assign(buffers.begin(), buffers.end());
    // Two samples per frame, left and right: 2048 floats. pcm has the same length, so Pump can
    // convert index by index.
    mix.resize(static_cast<size_t>(kFramesPerBuffer) * 2);
    pcm.resize(mix.size());
    return true;
  }
  bool Fail(std::string* why, const char* what) {
    if (why) *why = what;
    Close();
    return false;
  }
  // Releases in reverse order of creation: the source before its buffers, which cannot be deleted
  // while queued on it, and the context before the device it belongs to. The handles are reset, so
  // a second call does nothing.
  void Close() {
    if (source) {
      alSourceStop(source);
      alDeleteSources(1, &source);
      alDeleteBuffers(kBuffers, buffers.data());
      source = 0;
    }
    if (context) {
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
      context = nullptr;
    }
    if (device) {
      alcCloseDevice(device);
      device = nullptr;
    }
  }
  // Refills every played buffer from the mixer.
  void Pump(AudioMixer& mixer) {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Played buffers return to the free list. On the first call nothing has been played, and the
    // list still holds all the buffers from Open.
    while (processed-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source, 1, &b);
      free.push_back(b);
    }
    while (!free.empty()) {
      mixer.Mix(mix.data(), kFramesPerBuffer, 2, kAudioRate);
      // The clamp keeps loud mixes from wrapping around in 16 bits: 1.5 becomes 32767 and -2
      // becomes -32767.
      for (size_t i = 0; i < mix.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f);
      const ALuint b = free.back();
      free.pop_back();
      alBufferData(b, AL_FORMAT_STEREO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), kAudioRate);
      alSourceQueueBuffers(source, 1, &b);
    }
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source);  // first start, or after running dry
  }
};

WebBackend::WebBackend() = default;

WebBackend::~WebBackend() { Close(); }

// Starts by closing an earlier session, so it can be called again. The order matters: the
// rasteriser needs the font library, Resize needs the rasteriser, and the pointer surface is only
// set once engine_ is known. Events are hooked up after all of that exists.
bool WebBackend::Open(Engine& engine, const BackendOptions& options, std::string* error) {
  Close();
  if (options.width <= 0 || options.height <= 0) {
    if (error) *error = "canvas size must be positive";
    return false;
  }
  engine_ = &engine;
  simulatedTime_ = options.simulatedTime;
  fonts_ = std::make_unique<FontLibrary>(engine.config().assetsDir / "fonts");
  fonts_->InstallMeasurer();
  DeviceLocale::Install(&BrowserLocales);
  draw_ = std::make_unique<Rasteriser>(*fonts_);
  Resize(options.width, options.height);
  engine.Service<RenderSystem>().SetBackend(draw_.get());
  SeedLocalTime(engine.clock());

  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &OnMouse);
  emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, &OnMouse);
  emscripten_set_mouseup_callback(kCanvas, this, EM_TRUE, &OnMouse);
  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &OnTouch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &OnTouch);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &OnTouch);

  // Sound is optional: if it cannot be opened, a warning is logged, audio_ becomes null and the
  // game runs on silently.
  if (options.audio) {
    audio_ = std::make_unique<Audio>();
    std::string why;
    if (!audio_->Open(&why)) {
      Log::Warning("[Web] playing without sound: " + why);
      audio_.reset();
    }
  }
  // Starting point for FlushSaves, which acts only when the count differs from this one.
  flushedWrites_ = AtomicWritesCompleted();
  lastNow_ = emscripten_get_now();
  return true;
}

// Does nothing when already closed, so Open and the destructor can call it freely. Events are
// unhooked first, so none reaches a backend that is half taken down.
void WebBackend::Close() {
  if (!engine_) return;
  Unregister();
  // Detached before draw_ is destroyed, and only if the render system still uses this rasteriser;
  // a backend set by someone else stays.
  if (auto* rs = engine_->FindService<RenderSystem>(); rs && rs->backend() == draw_.get()) rs->SetBackend(nullptr);
  if (auto* mixer = engine_->FindService<AudioMixer>()) mixer->SetDeviceMode(AudioMixer::DeviceMode::None);
  if (audio_) audio_->Close();
  audio_.reset();
  FlushSaves();
  // The rasteriser was built on a reference to the font library, so it goes first.
  draw_.reset();
  fonts_.reset();
  engine_ = nullptr;
}

// Sets the canvas's pixel size, which is separate from the size the page shows it at. Screen,
// rasteriser and pointer surface are updated together so that layout, drawing and input agree. The
// rasteriser must exist before this is called.
void WebBackend::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  emscripten_set_canvas_element_size(kCanvas, width, height);
  Screen& screen = Screen::Current();
  screen.width = width;
  screen.height = height;
  draw_->Resize(width, height);
  draw_->Clear(Color::Black());
  double w = 0, h = 0;
  emscripten_get_element_css_size(kCanvas, &w, &h);
  SetCssSize(w, h);
}

// Only remembers the size; Frame applies it before the next step, so the size never changes in the
// middle of one. Later requests replace earlier ones, and sizes that are not positive are ignored.
void WebBackend::RequestSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  wantedWidth_ = width;
  wantedHeight_ = height;
}

// Works out how many canvas pixels lie under one CSS pixel, for the pointer boundary. A canvas
// 1080 pixels wide shown at 360 gives a scale of 3. If the page reports no size, the canvas's own
// is used, which gives a scale of 1 and avoids dividing by zero.
void WebBackend::SetCssSize(double width, double height) {
  cssWidth_ = width > 0 ? width : width_;
  cssHeight_ = height > 0 ? height : height_;
  if (engine_)
    engine_->Service<PointerBoundary>().SetSurface(width_, height_, static_cast<float>(width_ / cssWidth_),
                                                   static_cast<float>(height_ / cssHeight_));
}

// The displayed size is checked on every event, so a position is never scaled by an outdated
// layout.
void WebBackend::EnterPointer(RawPointerKind kind, float x, float y, int64_t finger) {
  if (!engine_) return;
  double w = 0, h = 0;
  emscripten_get_element_css_size(kCanvas, &w, &h);
  if (w != cssWidth_ || h != cssHeight_) SetCssSize(w, h);  // the page was zoomed or laid out again
  engine_->Service<PointerBoundary>().Enter({kind, x, y, finger});
}

void WebBackend::ResumeAudio() {
  if (!audio_) return;
  // Browsers keep a page's audio suspended until the player touches it.
  MAIN_THREAD_EM_ASM({
    if (typeof AL != 'undefined' && AL.currentCtx && AL.currentCtx.audioCtx.state != 'running')
      AL.currentCtx.audioCtx.resume();
  });
}

// Runs one turn of the game and returns false when the backend is closed or the engine asked to
// quit.
bool WebBackend::Frame() {
  if (!engine_) return false;
  const double now = emscripten_get_now();
  // The clock counts milliseconds. A tab that slept for 5 seconds advances the game by 0.1, not by
  // one huge step, and simulated time uses the fixed step whatever the clock says.
  const double seconds = simulatedTime_ ? kFrameSeconds : std::clamp((now - lastNow_) / 1000.0, 0.0, 0.1);
  lastNow_ = now;
  if (wantedWidth_ > 0 && (wantedWidth_ != width_ || wantedHeight_ != height_)) Resize(wantedWidth_, wantedHeight_);
  wantedWidth_ = wantedHeight_ = 0;
  const auto start = std::chrono::steady_clock::now();
  engine_->Step(seconds);
  Present();
  // Covers the engine's step and the copy to the canvas, not the audio or the saves below.
  lastFrameMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  PumpAudio();
  FlushSaves();
  NoteFrameDrawn();
  return !engine_->quitRequested();
}

// Passes the address of the top pixel row and the size to JavaScript, which reads width * height *
// 4 bytes from there; 1080x1920 makes 8,294,400 bytes per frame. The kept image is replaced when
// the size changes, and the kept view also when the heap's buffer or the frame's address is a
// different one, as happens after memory growth.
void WebBackend::Present() {
  // The rasteriser's words are RGBA bytes, as ImageData wants them. The heap is shared with the
  // workers, and ImageData takes only its own memory: the frame is copied into a kept one, from
  // a kept view of the buffer (a frame makes no garbage for the page's collector).
  MAIN_THREAD_EM_ASM(
      {
        const canvas = Module['canvas'];
        if (!canvas) return;
        const w = $1;
        const h = $2;
        if (!Module.lumoraContext) Module.lumoraContext = canvas.getContext('2d');
        let image = Module.lumoraImage;
        if (!image || image.width != w || image.height != h) image = Module.lumoraImage = Module.lumoraContext.createImageData(w, h);
        let pixels = Module.lumoraPixels;
        if (!pixels || pixels.buffer !== HEAPU8.buffer || pixels.byteOffset != $0 || pixels.length != w * h * 4)
          pixels = Module.lumoraPixels = HEAPU8.subarray($0, $0 + w * h * 4);
        image.data.set(pixels);
        Module.lumoraContext.putImageData(image, 0, 0);
      },
      draw_->Row(0), width_, height_);
}

// Asks the page each frame whether its audio context runs, since the browser can suspend or resume
// it at any time. The mixer's mode is changed only when the answer does, and it is changed before
// the first Pump pulls from the mixer.
void WebBackend::PumpAudio() {
  if (!audio_) return;
  auto& mixer = engine_->Service<AudioMixer>();
  const bool running = MAIN_THREAD_EM_ASM_INT({
    return (typeof AL != 'undefined' && AL.currentCtx && AL.currentCtx.audioCtx.state == 'running') ? 1 : 0;
  });
  if (running != audio_->running) {
    // Suspended, nobody mixes and playheads follow the clock; running, the source pulls.
    audio_->running = running;
    mixer.SetDeviceMode(running ? AudioMixer::DeviceMode::MainThread : AudioMixer::DeviceMode::None);
  }
  if (running) audio_->Pump(mixer);
}

// Files written by the game live in memory until the page syncs them to its storage. Comparing the
// count of finished writes makes this cheap enough to call every frame: several writes in one
// frame cause one request, and a frame without writes causes none.
void WebBackend::FlushSaves() {
  const uint64_t writes = AtomicWritesCompleted();
  if (writes == flushedWrites_) return;
  flushedWrites_ = writes;
  // The page's flush runs one FS.syncfs at a time and runs another after it when asked again.
  MAIN_THREAD_EM_ASM({ if (Module.lumoraFlushSaves) Module.lumoraFlushSaves(); });
}

// Saves the rasteriser's own pixels, not the canvas, so it needs an open backend. error may be
// null.
bool WebBackend::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
  if (!draw_) {
    if (error) *error = "the page is closed";
    return false;
  }
  return draw_->SavePng(file, error);
}

}  // namespace engine
