// The scratch mask's hot path: one scratch and a progress read per frame on a 512 x 512 zone
// picture with a 24-pixel brush, against recounting progress by a full scan of the same mask.
// Goal: the scratch at most 20 us (median) and at least 50 times faster than the full scan.
// The program prints the medians and the ratio after the usual table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"

namespace {

using engine::ScratchMask;
using engine::ScratchMode;
using engine::Vector2;

constexpr int kSize = 512;
constexpr float kBrush = 24;

// A round face on a transparent square, as the zone pictures are: the corners do not count.
std::shared_ptr<engine::Image> FacePicture() {
  auto image = std::make_shared<engine::Image>(kSize, kSize);
  const float c = kSize / 2.0f;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      uint8_t* p = image->PixelAt(x, y);
      const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
      p[0] = 230;
      p[1] = 180;
      p[2] = 160;
      p[3] = dx * dx + dy * dy <= c * c ? 255 : 0;
    }
  }
  return image;
}

// One engine and one mask for the whole program; pixels per unit 1, pivot bottom-left, so a
// world point is a picture pixel (with y up).
ScratchMask& Mask() {
  static engine::Engine engine;
  static ScratchMask* mask = [] {
    ScratchMask* m = engine::GameObject::Create("zone")->AddComponent<ScratchMask>();
    m->mode = ScratchMode::Restore;
    m->brushRadius = kBrush;
    m->SetPicture(FacePicture(), 1, {0, 0});
    return m;
  }();
  return *mask;
}

// A fresh dab each time, walking a lattice over the picture; the mode turns after every pass so
// the brush keeps flipping pixels instead of repainting shown ones.
void BM_ScratchDabAndProgress(benchmark::State& state) {
  ScratchMask& mask = Mask();
  mask.Clear();
  int step = 0;
  for (auto _ : state) {
    const int cell = step % (14 * 14);
    if (cell == 0 && step > 0)
      mask.mode = mask.mode == ScratchMode::Restore ? ScratchMode::Erase : ScratchMode::Restore;
    ++step;
    mask.EndStroke();
    mask.Scratch(Vector2{20.0f + 34.0f * static_cast<float>(cell % 14), 20.0f + 34.0f * static_cast<float>(cell / 14)});
    float progress = mask.progress();
    benchmark::DoNotOptimize(progress);
  }
  mask.mode = ScratchMode::Restore;
}
BENCHMARK(BM_ScratchDabAndProgress)->Repetitions(9)->ReportAggregatesOnly(true);

// A drag: each frame continues the stroke 8 pixels further (about 480 pixels a second at 60
// frames), sweeping the picture row by row; paints the capsule between the frames' points.
void BM_ScratchStrokeAndProgress(benchmark::State& state) {
  ScratchMask& mask = Mask();
  mask.Clear();
  float x = 16, y = 16, dir = 8;
  int sweeps = 0;
  for (auto _ : state) {
    x += dir;
    if (x > kSize - 16 || x < 16) {
      dir = -dir;
      x += dir;
      y += 30;
      if (y > kSize - 16) {
        y = 16;
        mask.mode = ++sweeps % 2 ? ScratchMode::Erase : ScratchMode::Restore;
      }
    }
    mask.Scratch(Vector2{x, y});
    float progress = mask.progress();
    benchmark::DoNotOptimize(progress);
  }
  mask.EndStroke();
  mask.mode = ScratchMode::Restore;
}
BENCHMARK(BM_ScratchStrokeAndProgress)->Repetitions(9)->ReportAggregatesOnly(true);

// What progress would cost without the kept count: a scan of the picture and the mask.
void BM_FullRecount(benchmark::State& state) {
  ScratchMask& mask = Mask();
  mask.Clear();
  mask.brushRadius = 100;
  mask.Scratch(Vector2{256, 256});  // half-painted, so the scan sees both states
  mask.EndStroke();
  mask.brushRadius = kBrush;
  for (auto _ : state) {
    float progress = mask.RecountProgress();
    benchmark::DoNotOptimize(progress);
  }
}
BENCHMARK(BM_FullRecount)->Repetitions(9)->ReportAggregatesOnly(true);

// The usual table, then the medians against the goals.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();  // in ns (default unit)
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double scan = medians_["BM_FullRecount"];
    for (const char* name : {"BM_ScratchDabAndProgress", "BM_ScratchStrokeAndProgress"}) {
      if (!medians_.count(name) || scan <= 0) continue;
      const double t = medians_[name];
      std::printf("%-28s median %8.3f us (goal <= 20 us), full recount %8.3f us, %6.1fx faster (goal >= 50x)\n",
                  name, t / 1000.0, scan / 1000.0, scan / t);
    }
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
