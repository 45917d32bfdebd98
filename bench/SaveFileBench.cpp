// Saving and loading the player's progress: 10,000 and 100,000 stages with two saved steps each,
// the sizes the reference tool's `bench` measures for .NET's BinaryFormatter.
#include <benchmark/benchmark.h>

#include "data/GameDataFormat.h"

using namespace lumora;

namespace {

GameData Stages(int n) {
  GameData g;
  for (int i = 0; i < n; ++i) {
    auto s = std::make_shared<StageData>();
    s->name = "Level_" + std::to_string(i + 1);
    s->id = "level_" + std::to_string(i + 1);
    s->idThumb = "thumb_" + std::to_string(i + 1);
    s->index = i;
    s->level = i + 1;
    s->background = "bg_" + std::to_string(i % 10);
    s->isUnlocked = true;
    s->saveStep = std::vector<StageStepData>{{0, i % 34}, {1, (i + 1) % 34}};
    g.stages.push_back(std::move(s));
  }
  return g;
}

void BM_Save(benchmark::State& state) {
  const GameData g = Stages(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    auto out = GameDataFormat::Write(g);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Load(benchmark::State& state) {
  const auto bytes = GameDataFormat::Write(Stages(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto g = GameDataFormat::Read(bytes);
    if (!g) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(g);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

}  // namespace

BENCHMARK(BM_Save)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
