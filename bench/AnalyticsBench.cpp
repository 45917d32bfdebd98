// Logging 10,000 analytics records in one frame, through the gateway's field rule into the
// analytics stand-in's buffered event file, and the hand-over of that buffer to the writer
// thread. The goal is at most 10 ms for the 10,000 (1 microsecond a record).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Services.h"
#include "services/FeatureRecord.h"
#include "services/FirebaseManager.h"

using namespace lumora;

namespace {

constexpr int kRecords = 10000;

struct BenchEngine {
  BenchEngine() {
    engine::Log::SetConsole(false);
    dir = std::filesystem::temp_directory_path() / ("lumora-bench-analytics-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    engine::EngineConfig config;
    config.assetsDir = std::filesystem::path(LUMORA_SOURCE_DIR) / "assets";
    config.dataDir = dir;
    engine = std::make_unique<engine::Engine>(config);
    manager = engine::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    manager->firebaseIsReady = true;  // as after the dependency check
  }
  ~BenchEngine() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
  std::unique_ptr<engine::Engine> engine;
  FirebaseManager* manager = nullptr;
};

void BM_Log10000Records(benchmark::State& state) {
  BenchEngine bench;
  engine::ServiceEventLog& events = engine::Services::Get().events();
  const FEATURE_LEVEL_COMPLETE complete(12, 95.9);
  FEATURE_ADS_OPEN_APP open;
  open.AdsStatus = FEATURE_ADS_OPEN_APP::STATUS_RESULT::_success;
  open.AdsPosition = "application_pause";
  FEATURE_ADS_REWARD_FAIL fail;
  fail.placement = "12";
  fail.errormsg = "NotAvailable";
  const FeatureRecord* records[] = {&complete, &open, &fail};
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) bench.manager->LogEvent(*records[i % 3]);
    events.Flush();  // the frame's hand-over to the writer thread
    state.PauseTiming();
    events.WaitIdle();  // the disk is the writer's business, not the frame's
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Log10000Records)->Unit(benchmark::kMillisecond);

// A bare event name, the cheapest path, for comparison.
void BM_Log10000BareEvents(benchmark::State& state) {
  BenchEngine bench;
  engine::ServiceEventLog& events = engine::Services::Get().events();
  const std::string name = "show_ads_banner";
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) FirebaseManager::LogEvent(name);
    events.Flush();
    state.PauseTiming();
    events.WaitIdle();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Log10000BareEvents)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
