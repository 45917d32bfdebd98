#include "app/App.h"

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <system_error>

#include "app/ContentCheck.h"
#include "app/LevelRun.h"
#include "app/SceneLoading.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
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

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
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

  if (!o.level.empty()) {
    LevelRunOptions run;
    run.level = o.level;
    run.assetsDir = assets;
    run.dataDir = dataDir;
    run.headless = o.headless;
    run.autoplay = o.autoplay;
    run.maxGameSeconds = o.maxGameSeconds;
    run.screenshotDir = o.screenshotDir;
    run.width = o.width;
    run.height = o.height;
    run.out = &out;
    run.err = &err;
    return RunLevel(run);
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
  engine::BackendOptions bo;
  bo.width = o.width;
  bo.height = o.height;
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

  // --- Frames ---
  const TimePoint loopStart = std::chrono::steady_clock::now();
  long frames = 0;
  while (true) {
    const bool goOn = backend->Frame();
    ++frames;
    if (!goOn || (o.frames && frames >= *o.frames)) break;
  }
  const TimePoint loopEnd = std::chrono::steady_clock::now();
  engine.ApplicationQuit();

  int code = 0;
  if (o.screenshot) {
    if (!backend->SaveScreenshot(*o.screenshot, &error)) {
      err << "makeover: screenshot not saved: " << error << "\n";
      code = CommandLine::kExitFailure;
    }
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
