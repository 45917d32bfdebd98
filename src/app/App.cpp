#include "app/App.h"

#include <cstdio>
#include <memory>
#include <ostream>
#include <system_error>

#include "app/ContentCheck.h"
#include "app/GameDriver.h"
#include "app/SceneLoading.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/input/InputRecording.h"
#include "platform/input/PointerBoundary.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/services/Services.h"
#include "platform/sdl/SdlWindowBackend.h"
#include "platform/storage/DataDir.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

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

fs::path App::FindAssets(const fs::path& programDir) {
  const fs::path candidates[] = {"assets", programDir / "assets", programDir / ".." / ".." / ".." / "assets"};
  for (const fs::path& c : candidates)
    if (IsDir(c / "scenes") || IsDir(c / "fonts")) return fs::weakly_canonical(c);
  return {};
}

fs::path App::ResolveScene(const std::string& scene, const fs::path& assets) {
  const fs::path asGiven(scene);
  if (IsFile(asGiven)) return asGiven;
  if (!assets.empty()) {
    if (IsFile(assets / asGiven)) return assets / asGiven;
    fs::path withExt = assets / asGiven;
    withExt += ".json";
    if (IsFile(withExt)) return withExt;
  }
  return {};
}

int App::Run(const CommandLine& o, const ServicesOptions& services, TimePoint programStart, std::ostream& out,
             std::ostream& err) {
  return Run(o, services, programStart, out, err, nullptr);
}

int App::Run(const CommandLine& given, const ServicesOptions& givenServices, TimePoint programStart,
             std::ostream& out, std::ostream& err, std::vector<LevelOutcome>* levels) {
  CommandLine o = given;
  ServicesOptions services = givenServices;
  // --- Folders ---
  std::error_code ec;
  const fs::path programDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  fs::path assets;
  if (o.assetsDir) {
    if (!IsDir(*o.assetsDir)) return UsageError(err, "bad --assets '" + o.assetsDir->string() + "': no such folder");
    assets = *o.assetsDir;
  } else {
    assets = FindAssets(programDir);
    if (assets.empty()) return UsageError(err, "no assets folder found here or next to the program; give --assets DIR");
  }
  if (o.checkContent) return RunContentCheck(assets, out);

  const fs::path dataDir = o.dataDir ? *o.dataDir : engine::DataDir::UserDefault();
  std::string dirError;
  if (!engine::DataDir::Ensure(dataDir, dirError))
    return UsageError(err, "bad --data-dir '" + dataDir.string() + "': " + dirError);

  // A replay plays what its first line names, at the size and seed it was recorded with.
  std::unique_ptr<engine::InputReplay> replay;
  if (o.replay) {
    std::string why;
    replay = engine::InputReplay::Open(*o.replay, &why);
    if (!replay) {
      err << "makeover: " << why << "\n";
      return CommandLine::kExitFailure;
    }
    const engine::RecordingHeader& h = replay->header();
    const std::string where = o.replay->string() + ":1: ";
    if (!o.level.empty() && o.level != h.level) {
      err << "makeover: " << where << "the recording is of " << (h.level.empty() ? "scene '" + h.scene + "'" : "level '" + h.level + "'")
          << ", not of level '" << o.level << "'\n";
      return CommandLine::kExitFailure;
    }
    if (!o.scene.empty() && o.scene != h.scene) {
      err << "makeover: " << where << "the recording is of " << (h.scene.empty() ? "level '" + h.level + "'" : "scene '" + h.scene + "'")
          << ", not of scene '" << o.scene << "'\n";
      return CommandLine::kExitFailure;
    }
    if (services.seed && h.seed && *services.seed != *h.seed) {
      err << "makeover: " << where << "the recording was made with --seed " << *h.seed << ", not " << *services.seed << "\n";
      return CommandLine::kExitFailure;
    }
    o.level = h.level;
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
    return CommandLine::kExitFailure;
  }

  // --- Engine and backend ---
  engine::EngineConfig config;
  config.assetsDir = assets;
  config.dataDir = dataDir;
  engine::Engine engine(config);
  RegisterAppComponents();
  services.Apply(engine, /*window=*/!o.headless);

  std::unique_ptr<engine::PlatformBackend> backend;
  if (o.headless) {
    backend = std::make_unique<engine::HeadlessBackend>();
  } else {
    backend = std::make_unique<engine::SdlWindowBackend>();
  }
  const bool drives = !o.level.empty() || o.autoplay;
  engine::BackendOptions bo;
  bo.width = o.width;
  bo.height = o.height;
  bo.render = o.drawEveryFrame.value_or(!o.autoplay);
  if (!o.level.empty()) bo.title = "Lumora Makeover - " + o.level;
  if (o.audioOut) bo.audioOut = *o.audioOut;
  std::string error;
  if (!backend->Open(engine, bo, &error)) {
    err << "makeover: cannot start " << (o.headless ? "the headless runner" : "the window") << ": " << error << "\n";
    return CommandLine::kExitFailure;
  }

  if (!LoadSceneFile(scenePath, &error)) {
    err << "makeover: " << error << "\n";
    backend->Close();
    return CommandLine::kExitFailure;
  }

  std::unique_ptr<engine::InputRecorder> recorder;
  if (o.record) {
    engine::RecordingHeader header;
    header.level = o.level;
    if (o.level.empty()) header.scene = sceneName;
    header.seed = services.seed;
    header.offline = services.offline;
    header.width = o.width;
    header.height = o.height;
    recorder = engine::InputRecorder::Create(*o.record, header, &error);
    if (!recorder) {
      err << "makeover: " << error << "\n";
      backend->Close();
      return CommandLine::kExitFailure;
    }
    recorder->Attach(engine.Service<engine::PointerBoundary>());
  }
  if (replay) static_cast<engine::HeadlessBackend&>(*backend).SetFrameFeed(replay.get());
  std::unique_ptr<GameDriver> driver;
  if (drives) {
    GameDriverOptions d;
    d.level = o.level;
    d.autoplay = o.autoplay;
    d.levels = o.levels;
    d.maxGameSeconds = o.maxGameSeconds;
    d.screenshotDir = o.screenshotDir;
    d.timeFrames = o.headless && bo.render;
    d.seed = engine::Services::Get().config().seed;
    d.screenshot = [&backend](const fs::path& file, std::string* why) { return backend->SaveScreenshot(file, why); };
    driver = std::make_unique<GameDriver>(engine, std::move(d), out, err);
  }

  // --- Frames ---
  const TimePoint loopStart = std::chrono::steady_clock::now();
  long frames = 0;
  while (true) {
    if (driver) driver->Tick();
    const bool goOn = backend->Frame();
    ++frames;
    if (driver) driver->AfterFrame();
    if (!goOn || (o.frames && frames >= *o.frames) || (driver && driver->done())) break;
  }
  const TimePoint loopEnd = std::chrono::steady_clock::now();
  engine.ApplicationQuit();
  if (recorder) recorder->Close();

  int code = 0;
  if (replay && replay->failed()) {
    err << "makeover: replay stopped: " << replay->error() << "\n";
    code = CommandLine::kExitFailure;
  }
  if (o.screenshot) {
    if (!backend->SaveScreenshot(*o.screenshot, &error)) {
      err << "makeover: screenshot not saved: " << error << "\n";
      code = CommandLine::kExitFailure;
    }
  }

  if (driver) {
    // A person, a replay or a frame limit may end the run before the bot would.
    driver->Finish(/*cutShort=*/!o.autoplay || replay || o.frames);
    if (levels) *levels = driver->outcomes();
    if (code == 0) code = driver->ExitCode();
    driver.reset();
    backend->Close();
    return code;
  }

  const double seconds = std::chrono::duration<double>(loopEnd - loopStart).count();
  const double firstMs =
      backend->firstFrameDrawn()
          ? std::chrono::duration<double, std::milli>(*backend->firstFrameDrawn() - programStart).count()
          : -1.0;
  char line[256];
  std::snprintf(line, sizeof line, "[makeover] frames=%ld seconds=%.3f fps=%.1f first_frame_ms=%.1f peak_rss_mb=%.1f",
                frames, seconds, seconds > 0 ? static_cast<double>(frames) / seconds : 0.0, firstMs, PeakRssMb());
  out << line << std::endl;
  backend->Close();
  return code;
}

}  // namespace lumora
