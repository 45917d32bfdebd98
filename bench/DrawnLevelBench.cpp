// The shipped levels played by the bot inside the game, headless, every frame drawn as the
// window draws it and a screenshot at every step's end (--draw --screenshot-dir): the median
// and 99th percentile of one frame's wall time (step and drawing; goals 3.3 ms and 8 ms), and
// the peak resident memory (goal 64 MB). Also one screenshot of a drawn level frame written
// as PNG (goal 20 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/GameDriver.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/log/Log.h"
#include "platform/raster/FontLibrary.h"
#include "platform/raster/Rasteriser.h"
#include "platform/render/Image.h"

namespace fs = std::filesystem;

namespace {

fs::path Scratch(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("lumora-drawn-bench-" + name);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir;
}

void BM_DrawnLevel(benchmark::State& state, const std::string& level) {
  engine::Log::SetConsole(false);
  lumora::CommandLine o;
  o.level = level;
  o.assetsDir = fs::path(LUMORA_SOURCE_DIR) / "assets";
  o.headless = true;
  o.autoplay = true;
  o.drawEveryFrame = true;
  lumora::LevelOutcome last;
  for (auto _ : state) {
    o.dataDir = Scratch(level + "-data");
    o.screenshotDir = Scratch(level + "-shots");
    std::ostringstream out, err;
    std::vector<lumora::LevelOutcome> levels;
    if (lumora::App::Run(o, {}, std::chrono::steady_clock::now(), out, err, &levels) != 0 || levels.empty()) {
      state.SkipWithError(("not won: " + err.str() + out.str()).c_str());
      break;
    }
    last = levels.back();
  }
  state.counters["frame_ms_p50"] = last.frameMsP50;
  state.counters["frame_ms_p99"] = last.frameMsP99;
  state.counters["frames"] = static_cast<double>(last.frames);
  state.counters["peak_rss_mb"] = lumora::PeakRssMb();
}

BENCHMARK_CAPTURE(BM_DrawnLevel, Level_1, std::string("Level_1"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DrawnLevel, Level_2, std::string("Level_2"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DrawnLevel, Level_3, std::string("Level_3"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DrawnLevel, Level_4, std::string("Level_4"))->Unit(benchmark::kMillisecond)->Iterations(1);

// One screenshot: a level's last frame, streamed from the rasteriser's buffer into a PNG file.
void BM_Screenshot(benchmark::State& state) {
  const fs::path dir = Scratch("shot");
  std::string error;
  const auto frame = engine::Image::LoadPng(fs::path(LUMORA_SOURCE_DIR) / "assets/images/backgrounds/bg_ingame.png", &error);
  engine::FontLibrary fonts(fs::path(LUMORA_SOURCE_DIR) / "assets/fonts");
  engine::Rasteriser raster(fonts);
  raster.Resize(540, 960);
  engine::DrawList list;
  const engine::Vector2 corners[4] = {{0, 960}, {540, 960}, {540, 0}, {0, 0}};
  if (frame) list.AddQuad(corners, engine::Color::White(), frame, true);
  engine::FrameView view;
  raster.DrawFrame(list, view);
  for (auto _ : state) {
    if (!raster.SavePng(dir / "shot.png", &error)) state.SkipWithError(error.c_str());
  }
  std::error_code ec;
  state.counters["png_kb"] = static_cast<double>(fs::file_size(dir / "shot.png", ec)) / 1024.0;
}
BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
