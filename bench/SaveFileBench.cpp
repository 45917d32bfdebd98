// Saving and loading the player's progress: 10,000 and 100,000 stages with two saved steps
// each, the graph the reference tool's `bench` gives .NET's BinaryFormatter (scripts/bench-save.sh
// runs both side by side and prints the ratios).
//
// Every case comes in two conditions, and a ratio compares cases of the same condition:
//   cold (BM_Save, BM_Load): what the game has. It loads its save once, at start, into a heap
//     that has never held it, and saves from a heap that holds no earlier save's buffer. So
//     before each timed round the previous round's result is released and the allocator gives
//     its free memory back to the system (malloc_trim(0)), with the clock stopped: every round
//     of either size starts from the same empty heap, and what it writes lands on pages the
//     system hands out (and zeroes) anew. The file's bytes (for a load) and the graph (for a
//     save) are in memory already, as the game has them when it reads or writes.
//   warm (BM_SaveWarm, BM_LoadWarm): the result is released but the allocator keeps its
//     memory, so a round reuses the pages of the one before; a 10,000-stage graph then also
//     stays in the cache between rounds, which a 100,000-stage one cannot. Kept to show the
//     difference, not for the goals.
// Every save and load case also counts the minor page faults of a round (page_faults): pages the
// system had to hand out, and zero, while the clock ran.
// BM_Memcpy is the floor for loading: the file's bytes copied once into memory already in use.
//
// Two more modes, each meant for a fresh process so that the peak it reports is the load's own:
//   bench_SaveFile --write-save N FILE   writes that graph of N stages to FILE
//   bench_SaveFile --peak-memory FILE    loads FILE the way the game does (FileExtend::LoadData)
//                                        and prints the peak resident memory above the baseline
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "data/FileExtend.h"
#include "data/GameDataFormat.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"

using namespace lumora;

namespace {

// The reference tool's Scenarios.Stages(n).
GameData Stages(int n) {
  GameData g;
  g.typeMap = 1;
  g.stages.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto s = std::make_shared<StageData>();
    s->name = "Level_" + std::to_string(i + 1);
    s->id = "stage_" + std::to_string(i + 1);
    s->index = i;
    s->level = i + 1;
    s->isUnlocked = i % 2 == 0;
    s->unlockType = static_cast<UnlockType>(i % 5);
    s->unlockPrice = i % 7;
    s->successCount = i % 3;
    s->count = i;
    s->background = "bg_" + std::to_string(i % 10);
    s->saveStep = std::vector<StageStepData>{{0, i % 34}, {1, (i + 1) % 34}};
    g.stages.push_back(std::move(s));
  }
  return g;
}

// Gives the allocator's free memory back to the system, so that the next round starts as the
// game's first load does.
void EmptyHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

enum Condition { kCold, kWarm };

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void Save(benchmark::State& state, Condition condition) {
  const GameData g = Stages(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  long faults = 0, before = MinorFaults();
  for (auto _ : state) {
    auto out = GameDataFormat::Write(g);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
    state.PauseTiming();
    faults += MinorFaults() - before;
    out = GameDataFormat::Bytes();  // released now, before the heap is emptied (`out = {}` would keep its memory)
    if (condition == kCold) EmptyHeap();
    before = MinorFaults();
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["page_faults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
}

// Loading only, as the reference tool times Deserialize: the graph of one round is freed while
// the clock is stopped.
void Load(benchmark::State& state, std::span<const uint8_t> bytes, Condition condition) {
  long faults = 0, before = MinorFaults();
  for (auto _ : state) {
    auto g = GameDataFormat::Read(bytes);
    if (!g) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(g);
    state.PauseTiming();
    faults += MinorFaults() - before;
    g.reset();
    if (condition == kCold) EmptyHeap();
    before = MinorFaults();
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["page_faults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
}

void BM_Save(benchmark::State& state) { Save(state, kCold); }
void BM_SaveWarm(benchmark::State& state) { Save(state, kWarm); }

GameDataFormat::Bytes FileOf(const benchmark::State& state) {
  auto bytes = GameDataFormat::Write(Stages(static_cast<int>(state.range(0))));
  EmptyHeap();  // the graph that made it is gone, as it is when the game starts
  return bytes;
}
void BM_Load(benchmark::State& state) { Load(state, FileOf(state), kCold); }
void BM_LoadWarm(benchmark::State& state) { Load(state, FileOf(state), kWarm); }

// The floor for loading: copying the file's bytes once, into memory already in use.
void BM_Memcpy(benchmark::State& state) {
  const auto bytes = GameDataFormat::Write(Stages(static_cast<int>(state.range(0))));
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

// Loading a file BinaryFormatter itself wrote for 10,000 stages (its strings are not shared):
// BENCH_DOTNET_FILE, as scripts/bench-save.sh makes it with tests/data/dotnet.
void BM_LoadReferenceFile(benchmark::State& state) {
  const char* file = std::getenv("BENCH_DOTNET_FILE");
  const std::filesystem::path path = file ? file : "";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.empty()) {
    state.SkipWithError(("no file BinaryFormatter wrote (BENCH_DOTNET_FILE): " + path.string()).c_str());
    return;
  }
  Load(state, bytes, kCold);
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // kilobytes on Linux
}

int WriteSave(int n, const char* file) {
  std::string error;
  if (!FileExtend::SaveDataTo(file, Stages(n), &error)) {
    std::fprintf(stderr, "write failed: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int PeakMemory(const char* file) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lumora-peak-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::error_code ec;
  fs::copy_file(file, dir / "GameData.gd", fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "cannot copy %s: %s\n", file, ec.message().c_str());
    return 1;
  }
  const auto size = fs::file_size(dir / "GameData.gd");
  engine::Log::SetConsole(false);
  int status = 0;
  {
    engine::EngineConfig config;
    config.dataDir = dir;
    engine::Engine engine(config);
    const long baseline = PeakKb();
    auto data = FileExtend::LoadData("GameData");
    const long peak = PeakKb();
    if (!data) {
      std::fprintf(stderr, "load failed\n");
      status = 1;
    } else {
      const double above = static_cast<double>(peak - baseline) * 1024.0;
      std::printf("file=%s stages=%zu bytes=%ju baseline_kb=%ld peak_kb=%ld above_baseline_bytes=%.0f ratio=%.2f\n", file,
                  data->stages.size(), static_cast<uintmax_t>(size), baseline, peak, above,
                  above / static_cast<double>(size));
    }
  }
  fs::remove_all(dir, ec);
  return status;
}

}  // namespace

BENCHMARK(BM_Save)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWarm)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWarm)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadReferenceFile)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--write-save") return WriteSave(std::atoi(argv[2]), argv[3]);
  if (argc == 3 && std::string_view(argv[1]) == "--peak-memory") return PeakMemory(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
