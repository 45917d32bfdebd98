// The shipped levels played by the bot inside the game, headless without drawing: game seconds
// per wall second from the level's start to its win (goal: at least 200x real time; the game's
// start-up before it is not counted), the scratch masks' memory and the peak resident size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"

namespace {

void BM_PlayLevel(benchmark::State& state, const std::string& level) {
  lumora::CommandLine o;
  o.level = level;
  o.assetsDir = std::filesystem::path(LUMORA_SOURCE_DIR) / "assets";
  o.dataDir = std::filesystem::temp_directory_path() / "lumora-level-bench";
  o.headless = true;
  o.autoplay = true;
  double gameSeconds = 0, wallSeconds = 0, cpuSeconds = 0;
  lumora::LevelOutcome last;
  for (auto _ : state) {
    std::ostringstream out, err;
    std::vector<lumora::LevelOutcome> levels;
    if (lumora::App::Run(o, {}, std::chrono::steady_clock::now(), out, err, &levels) != 0 || levels.empty())
      state.SkipWithError(("not won: " + err.str()).c_str());
    else
      last = levels.back();
    gameSeconds += last.clockEnd - last.clockStart;
    wallSeconds += last.wallEnd - last.wallStart;
    cpuSeconds += last.cpuEnd - last.cpuStart;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["game_s_per_wall_s"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
  state.counters["game_s_per_cpu_s"] = cpuSeconds > 0 ? gameSeconds / cpuSeconds : 0;
  state.counters["game_seconds"] = last.gameSeconds;
  state.counters["scratch_kb"] = static_cast<double>(last.scratchBytes) / 1024.0;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Every stage of the catalogue (Level_1 .. Level_40); --benchmark_filter=Level_7$ picks one.
const bool kRegistered = [] {
  for (int n = 1; n <= 40; ++n) {
    const std::string level = "Level_" + std::to_string(n);
    benchmark::RegisterBenchmark(("BM_PlayLevel/" + level).c_str(), BM_PlayLevel, level)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
