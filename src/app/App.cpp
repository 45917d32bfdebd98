/*
 * Runs the program from parsed options to an exit code. Start settles the folders, lets a replay's
 * header override the options, then builds the engine and backend, loads the scene and adds a
 * recorder and driver when asked. What it builds lives in one Parts object that passes to the
 * Session. Step then advances one frame at a time until the backend, the frame limit or the driver
 * ends the loop, and Finish shuts down, reports and gives the code. Run is these three in
 * sequence; a caller with its own loop uses Start, Step and Finish directly.
 */
#include "app/App.h"

#include <cstdio>
#include <memory>
#include <ostream>
#include <system_error>

#include "app/ContentCheck.h"
#include "app/GameDriver.h"
#include "app/SceneLoading.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebBackend.h"
#else
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/SdlWindowBackend.h"
#endif
#include "platform/input/InputRecording.h"
#include "platform/input/PointerBoundary.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/services/Services.h"
#include "platform/storage/DataDir.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

// The error_code overload makes a missing or unreadable path count as false instead of throwing;
// IsFile does the same.
bool IsDir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

int UsageError(std::ostream& err, const std::string& what) {
  err << "makeover: " << what << "\n" << CommandLine::Usage();
  return CommandLine::kExitUsage;
}

}  // namespace

// Tries the candidates in order and takes the first holding a "scenes" or "fonts" folder, so an
// unrelated folder named assets is passed over. With the program in /w/build/src/app, the last
// candidate resolves to /w/assets.
fs::path App::FindAssets(const fs::path& programDir) {
  const fs::path candidates[] = {"assets", programDir / "assets", programDir / ".." / ".." / ".." / "assets"};
  for (const fs::path& c : candidates)
    if (IsDir(c / "scenes") || IsDir(c / "fonts")) return fs::weakly_canonical(c);
  return {};
}

// For "scenes/main" this tries that path from the working folder, then assets/scenes/main, then
// assets/scenes/main.json, so a file in the working folder wins over one in the assets.
fs::path App::ResolveScene(const std::string& scene, const fs::path& assets) {
  const fs::path asGiven(scene);
  if (IsFile(asGiven)) return asGiven;
  if (!assets.empty()) {
    if (IsFile(assets / asGiven)) return assets / asGiven;
    fs::path withExt = assets / asGiven;
    // Appends to the whole name, where replace_extension would turn "a.b" into "a.json" instead of
    // "a.b.json".
    withExt += ".json";
    if (IsFile(withExt)) return withExt;
  }
  return {};
}

int App::Run(const CommandLine& o, const ServicesOptions& services, TimePoint programStart, std::ostream& out,
             std::ostream& err) {
  return Run(o, services, programStart, out, err, nullptr);
}

int App::Run(const CommandLine& options, const ServicesOptions& services, TimePoint programStart,
             std::ostream& out, std::ostream& err, std::vector<LevelOutcome>* levels) {
  int code = 0;
  // A null session is not always a failure: a content check ends here too, with its own result in
  // code.
  std::unique_ptr<Session> session = Start(options, services, programStart, out, err, &code);
  if (!session) return code;
  while (session->Step()) {
  }
  return session->Finish(levels);
}

// Members are destroyed in reverse order, so the declaration order matters: the driver goes first,
// while the backend its screenshot callback uses still exists, and the replay outlives the backend
// that was handed a raw pointer to it.
struct App::Session::Parts {
  CommandLine o;
  ServicesOptions services;
  TimePoint programStart;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  std::unique_ptr<engine::InputReplay> replay;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::PlatformBackend> backend;  // closed before the engine goes
  std::unique_ptr<engine::InputRecorder> recorder;
  std::unique_ptr<GameDriver> driver;
  TimePoint loopStart, loopEnd;
  long frames = 0;
  bool over = false, finished = false;
};

// engine_ and backend_ are read through parts_, which is declared before them and so already set;
// the parameter is null once moved from.
App::Session::Session(std::unique_ptr<Parts> parts)
    : parts_(std::move(parts)), engine_(parts_->engine.get()), backend_(parts_->backend.get()) {}

// A session dropped early still gets its full ending, with the exit code discarded. Finish writes
// to the streams given to Start, so both must outlive the session.
App::Session::~Session() {
  if (!parts_->finished) Finish();
}

std::unique_ptr<App::Session> App::Start(const CommandLine& given, const ServicesOptions& givenServices,
                                         TimePoint programStart, std::ostream& out, std::ostream& err,
                                         int* exitCode) {
  *exitCode = 0;
  // Sets the code and yields the null session. Returning it from Start also destroys the parts
  // built so far.
  const auto Stop = [exitCode](int code) {
    *exitCode = code;
    return std::unique_ptr<Session>();
  };
  auto parts = std::make_unique<Session::Parts>();
  parts->out = &out;
  parts->err = &err;
  parts->programStart = programStart;
  // References to the copies kept in parts: what the replay header changes below is still in force
  // in Finish, while the caller's options stay as they were.
  CommandLine& o = parts->o = given;
  ServicesOptions& services = parts->services = givenServices;
  // --- Folders ---
  std::error_code ec;
  // If the link cannot be read, programDir is empty and the candidates in FindAssets become
  // relative to the working folder.
  const fs::path programDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  fs::path assets;
  if (o.assetsDir) {
    if (!IsDir(*o.assetsDir)) return Stop(UsageError(err, "bad --assets '" + o.assetsDir->string() + "': no such folder"));
    assets = *o.assetsDir;
  } else {
    assets = FindAssets(programDir);
    if (assets.empty()) return Stop(UsageError(err, "no assets folder found here or next to the program; give --assets DIR"));
  }
  // Comes before the data folder is ensured, so a content check needs neither that folder nor an
  // engine.
  if (o.checkContent) return Stop(RunContentCheck(assets, out));

  const fs::path dataDir = o.dataDir ? *o.dataDir : engine::DataDir::UserDefault();
  std::string dirError;
  if (!engine::DataDir::Ensure(dataDir, dirError))
    return Stop(UsageError(err, "bad --data-dir '" + dataDir.string() + "': " + dirError));

  // A replay plays what its first line names, at the size and seed it was recorded with.
  std::unique_ptr<engine::InputReplay>& replay = parts->replay;
  // A level, scene or seed given explicitly must agree with the recording: --seed 7 against a
  // recording made with 9 stops here. One left out is simply taken from the header, and size and
  // offline are replaced without comparison.
  if (o.replay) {
    std::string why;
    replay = engine::InputReplay::Open(*o.replay, &why);
    if (!replay) {
      err << "makeover: " << why << "\n";
      return Stop(CommandLine::kExitFailure);
    }
    const engine::RecordingHeader& h = replay->header();
    const std::string where = o.replay->string() + ":1: ";
    if (!o.level.empty() && o.level != h.level) {
      err << "makeover: " << where << "the recording is of " << (h.level.empty() ? "scene '" + h.scene + "'" : "level '" + h.level + "'")
          << ", not of level '" << o.level << "'\n";
      return Stop(CommandLine::kExitFailure);
    }
    if (!o.scene.empty() && o.scene != h.scene) {
      err << "makeover: " << where << "the recording is of " << (h.scene.empty() ? "level '" + h.level + "'" : "scene '" + h.scene + "'")
          << ", not of scene '" << o.scene << "'\n";
      return Stop(CommandLine::kExitFailure);
    }
    if (services.seed && h.seed && *services.seed != *h.seed) {
      err << "makeover: " << where << "the recording was made with --seed " << *h.seed << ", not " << *services.seed << "\n";
      return Stop(CommandLine::kExitFailure);
    }
    o.level = h.level;
    // A level recording clears the scene, so the default scene is opened and the driver gets the
    // level.
    o.scene = h.level.empty() ? h.scene : std::string();
    o.width = h.width;
    o.height = h.height;
    services.seed = h.seed;
    services.offline = h.offline;
  }

  const std::string sceneName = o.scene.empty() ? kDefaultScene : o.scene;
  const fs::path scenePath = ResolveScene(sceneName, assets);
  if (scenePath.empty()) {
    err << "makeover: scene '" << sceneName << "' not found (as a file, or under " << assets.string() << ")\n";
    return Stop(CommandLine::kExitFailure);
  }

  // --- Engine and backend ---
  engine::EngineConfig config;
  config.assetsDir = assets;
  config.dataDir = dataDir;
  parts->engine = std::make_unique<engine::Engine>(config);
  engine::Engine& engine = *parts->engine;
  RegisterAppComponents();
#ifdef __EMSCRIPTEN__
  // In the page the stand-in SDKs face a person, unless the bot plays (it never closes an
  // advert, as the headless runner's stand-ins need no closing).
  services.Apply(engine, /*window=*/!o.autoplay);
#else
  services.Apply(engine, /*window=*/!o.headless);
#endif

  std::unique_ptr<engine::PlatformBackend>& backend = parts->backend;
#ifdef __EMSCRIPTEN__
  backend = std::make_unique<engine::WebBackend>();
  const char* backendName = "the page";
#else
  if (o.headless) {
    backend = std::make_unique<engine::HeadlessBackend>();
  } else {
    backend = std::make_unique<engine::SdlWindowBackend>();
  }
  const char* backendName = o.headless ? "the headless runner" : "the window";
#endif
  // Either option brings in the driver, which also replaces the timing line at the end.
  const bool drives = !o.level.empty() || o.autoplay;
  engine::BackendOptions bo;
  bo.width = o.width;
  bo.height = o.height;
  // An explicit choice wins; otherwise frames are drawn unless the bot plays.
  bo.render = o.drawEveryFrame.value_or(!o.autoplay);
  if (!o.level.empty()) bo.title = "Lumora Makeover - " + o.level;
  if (o.audioOut) bo.audioOut = *o.audioOut;
  bo.simulatedTime = o.autoplay;
  std::string error;
  if (!backend->Open(engine, bo, &error)) {
    err << "makeover: cannot start " << backendName << ": " << error << "\n";
    return Stop(CommandLine::kExitFailure);
  }

  // The backend is open from here on, so each failure below closes it before stopping.
  if (!LoadSceneFile(scenePath, &error)) {
    err << "makeover: " << error << "\n";
    backend->Close();
    return Stop(CommandLine::kExitFailure);
  }

  if (o.record) {
    engine::RecordingHeader header;
    header.level = o.level;
    // Only one of level and scene is written. The scene is the resolved name, so a run without
    // --scene records "scenes/main", not an empty name.
    if (o.level.empty()) header.scene = sceneName;
    header.seed = services.seed;
    header.offline = services.offline;
    header.width = o.width;
    header.height = o.height;
    parts->recorder = engine::InputRecorder::Create(*o.record, header, &error);
    if (!parts->recorder) {
      err << "makeover: " << error << "\n";
      backend->Close();
      return Stop(CommandLine::kExitFailure);
    }
    parts->recorder->Attach(engine.Service<engine::PointerBoundary>());
  }
#ifndef __EMSCRIPTEN__
  if (replay) static_cast<engine::HeadlessBackend&>(*backend).SetFrameFeed(replay.get());
#endif
  if (drives) {
    GameDriverOptions d;
    d.level = o.level;
    d.autoplay = o.autoplay;
    d.levels = o.levels;
    d.maxGameSeconds = o.maxGameSeconds;
    d.screenshotDir = o.screenshotDir;
    d.timeFrames = o.headless && bo.render;
    d.seed = engine::Services::Get().config().seed;
    // The raw pointer stays valid after parts is moved into the Session, because the move hands
    // over ownership without relocating the Parts object.
    Session::Parts* p = parts.get();
    d.screenshot = [p](const fs::path& file, std::string* why) { return p->backend->SaveScreenshot(file, why); };
    parts->driver = std::make_unique<GameDriver>(engine, std::move(d), out, err);
  }
  // Taken after loading, so start-up time does not lower the reported fps.
  parts->loopStart = std::chrono::steady_clock::now();
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<Session>(new Session(std::move(parts)));
}

// Ticks the driver before the frame, so input it injects reaches that same frame, and lets it look
// at the result afterwards. The call that returns false has still run a frame: with --frames 3 the
// third call does. Later calls do nothing.
bool App::Session::Step() {
  Parts& p = *parts_;
  if (p.over) return false;
  if (p.driver) p.driver->Tick();
  const bool goOn = p.backend->Frame();
  ++p.frames;
  if (p.driver) p.driver->AfterFrame();
  if (!goOn || (p.o.frames && p.frames >= *p.o.frames) || (p.driver && p.driver->done())) {
    p.over = true;
    p.loopEnd = std::chrono::steady_clock::now();
  }
  return !p.over;
}

// Takes effect once; a repeated call returns 0 without touching levels. Without a driver levels is
// also left as it was.
int App::Session::Finish(std::vector<LevelOutcome>* levels) {
  Parts& p = *parts_;
  if (p.finished) return 0;
  p.finished = true;
  // Ended from outside before Step saw an end, so the loop is timed up to now.
  if (!p.over) p.loopEnd = std::chrono::steady_clock::now();
  const CommandLine& o = p.o;
  std::ostream& out = *p.out;
  std::ostream& err = *p.err;
  // The game hears of the quit while the backend is still open, and the recorder closes after it.
  p.engine->ApplicationQuit();
  if (p.recorder) p.recorder->Close();

  int code = 0;
  std::string error;
  if (p.replay && p.replay->failed()) {
    err << "makeover: replay stopped: " << p.replay->error() << "\n";
    code = CommandLine::kExitFailure;
  }
  if (o.screenshot) {
    if (!p.backend->SaveScreenshot(*o.screenshot, &error)) {
      err << "makeover: screenshot not saved: " << error << "\n";
      code = CommandLine::kExitFailure;
    }
  }

  if (p.driver) {
    // A person, a replay or a frame limit may end the run before the bot would.
    p.driver->Finish(/*cutShort=*/!o.autoplay || p.replay || o.frames);
    if (levels) *levels = p.driver->outcomes();
    // A replay or screenshot failure found above keeps its code; the driver's counts only when
    // nothing failed earlier.
    if (code == 0) code = p.driver->ExitCode();
    // The driver goes before the backend closes, since its screenshot callback reaches into the
    // backend.
    p.driver.reset();
    p.backend->Close();
    return code;
  }

  const double seconds = std::chrono::duration<double>(p.loopEnd - p.loopStart).count();
  // Stays at -1 when no frame was drawn, as does the nanosecond value below, so neither can be
  // mistaken for a real time.
  const double firstMs =
      p.backend->firstFrameDrawn()
          ? std::chrono::duration<double, std::milli>(*p.backend->firstFrameDrawn() - p.programStart).count()
          : -1.0;
  // The same moment on the monotonic clock, so a program that started this one can count from
  // before the process existed.
  const long long firstAtNs =
      p.backend->firstFrameDrawn()
          ? std::chrono::duration_cast<std::chrono::nanoseconds>(p.backend->firstFrameDrawn()->time_since_epoch()).count()
          : -1;
  char line[320];
  // For example, 300 frames in 2 seconds print fps=150.0; a zero duration prints 0.0 instead of
  // dividing by zero.
  std::snprintf(line, sizeof line,
                "[makeover] frames=%ld seconds=%.3f fps=%.1f first_frame_ms=%.1f first_frame_at_ns=%lld peak_rss_mb=%.1f",
                p.frames, seconds, seconds > 0 ? static_cast<double>(p.frames) / seconds : 0.0, firstMs, firstAtNs,
                PeakRssMb());
  out << line << std::endl;
  p.backend->Close();
  return code;
}

}  // namespace lumora
