// The game itself, headless:
// - BM_NextToFirstFrame: Next pressed (InitLevel posted for the next stage) until the end of
//   the frame that first shows the new level, drawn at 540x960; with the template preloaded
//   (goal: at most 50 ms) and with it loaded then (goal: at most 150 ms).
// - BM_TwentyLevels: the bot plays 20 levels in a row without drawing: game seconds per wall
//   second (goal: at least 300x) and resident memory after level 20 against after level 2
//   (goal: within 8 MB).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/SceneLoading.h"
#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "flow/LevelManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "services/ServicesOptions.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path Assets() { return fs::path(LUMORA_SOURCE_DIR) / "assets"; }

fs::path FreshDataDir(const char* name) {
  const fs::path dir = fs::temp_directory_path() / name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir;
}

// The game scene in a drawn headless runner, stepped until the first level stands.
struct DrawnGame {
  std::unique_ptr<engine::Engine> engine;
  engine::HeadlessBackend backend;
  lumora::LevelManager* loader = nullptr;

  bool Open(std::string& why) {
    engine::EngineConfig config;
    config.assetsDir = Assets();
    config.dataDir = FreshDataDir("lumora-next-bench");
    engine = std::make_unique<engine::Engine>(config);
    lumora::RegisterAppComponents();
    lumora::ServicesOptions{}.Apply(*engine, /*window=*/false);
    engine::BackendOptions bo;
    bo.render = true;
    if (!backend.Open(*engine, bo, &why)) return false;
    if (!lumora::LoadSceneFile(Assets() / "scenes/main.json", &why)) return false;
    for (int i = 0; i < 120; ++i) backend.Frame();  // the data loads, the start-up settles
    const auto loaders = engine->scene().FindObjectsOfType<lumora::LevelManager>();
    if (loaders.empty()) {
      why = "no LevelManager in the game scene";
      return false;
    }
    loader = loaders.front();
    return true;
  }
  // Next: the following stage made current and InitLevel posted; wall milliseconds to the end
  // of the first drawn frame with the new instance. -1 when it never came.
  double Next(bool preloaded) {
    for (int i = 0; i < 120; ++i) backend.Frame();  // the 1 s preload of the stage after
    lumora::DataManager& data = lumora::DataManager::Instance();
    auto current = data.CurrentStage();
    auto next = data.StagesAsset()->GetNext(current->index);
    if (!next) next = data.StagesAsset()->list.front();
    next->isUnlocked = true;
    data.SetCurrentStage(next);
    if (!preloaded) {
      engine::Addressables::Get().Release(loader->nextLevel);
      loader->nextLevel = {};
    }
    const engine::Ref<engine::Component> before = loader->levelInstance;
    const auto start = Clock::now();
    lumora::EventDispatcher::Instance().PostEvent(lumora::EventID::InitLevel);
    for (int i = 0; i < 600; ++i) {
      const bool made = loader->levelInstance && !(loader->levelInstance == before);
      if (made) {
        backend.Frame();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      }
      backend.Frame();
    }
    return -1;
  }
  ~DrawnGame() {
    if (engine) engine->ApplicationQuit();
    backend.Close();
  }
};

void BM_NextToFirstFrame(benchmark::State& state, bool preloaded) {
  engine::Log::SetConsole(false);
  DrawnGame game;
  std::string why;
  if (!game.Open(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  game.Next(true);  // the first level
  double worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double ms = game.Next(preloaded);
    state.ResumeTiming();
    if (ms < 0) {
      state.SkipWithError("the next level never came");
      return;
    }
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["worst_ms"] = worst;
}

void BM_TwentyLevels(benchmark::State& state) {
  engine::Log::SetConsole(false);
  // From the start of the first level to the end of the twentieth, transitions included.
  double gameSeconds = 0, wallSeconds = 0, growth = 0, after2 = 0, after20 = 0;
  double cpuSeconds = 0;  // the machine may be shared: CPU time says what the game cost
  for (auto _ : state) {
    lumora::CommandLine o;
    o.headless = true;
    o.autoplay = true;
    o.levels = 20;
    o.drawEveryFrame = false;
    o.assetsDir = Assets();
    o.dataDir = FreshDataDir("lumora-twenty-bench");
    std::ostringstream out, err;
    std::vector<lumora::LevelOutcome> levels;
    const int code = lumora::App::Run(o, {}, Clock::now(), out, err, &levels);
    if (code != 0 || levels.size() != 20) {
      state.SkipWithError(("not all 20 won: " + err.str() + out.str()).c_str());
      return;
    }
    gameSeconds += levels.back().clockEnd - levels.front().clockStart;
    wallSeconds += levels.back().wallEnd - levels.front().wallStart;
    cpuSeconds += levels.back().cpuEnd - levels.front().cpuStart;
    after2 = levels[1].residentMbAtEnd;
    after20 = levels[19].residentMbAtEnd;
    growth = std::max(growth, after20 - after2);
  }
  state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
  state.counters["game_s_per_cpu_s"] = gameSeconds / cpuSeconds;
  state.counters["rss_mb_after_2"] = after2;
  state.counters["rss_mb_after_20"] = after20;
  state.counters["rss_growth_mb"] = growth;
}

BENCHMARK_CAPTURE(BM_NextToFirstFrame, preloaded, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_NextToFirstFrame, loaded_then, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TwentyLevels)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
