// The in-game HUD's cost on a drawn frame: the game scene at 540x960 headless playing Level_1
// (its first step waiting for the player), every frame drawn, with the HUD up (title, navigation and hint buttons, next and replay with their
// labels, the item panel open with its caption and button: ten labels and more) against the
// same frame with the HUD switched off. Labels rasterise their text only when it changes, so
// the goal is at most 10 % more per frame with the HUD than without.
//
// Both cases draw the very same frames: each repetition builds the scene afresh (the same
// start state) and draws kFrames frames, whole cycles of everything that moves (the girl's
// breathing, 3 s; the spray bottle's idle, 2 s; the pointing hand's round trip, 2.2 s), and
// the repetitions of the two cases run interleaved at random, so a busy spell of the machine
// weighs on both. The last line is the ratio of the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/SceneLoading.h"
#include "core/EventDispatcher.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/CanvasGroup.h"

using namespace engine;

namespace {

struct HudScene {
  explicit HudScene(bool withHud) {
    Log::SetConsole(false);
    EngineConfig config;
    config.assetsDir = std::string(LUMORA_SOURCE_DIR) + "/assets";
    config.dataDir = "/tmp/lumora-bench-hud";
    std::filesystem::remove_all(config.dataDir);  // a fresh player each time: the same start state
    engine = std::make_unique<Engine>(config);
    lumora::RegisterAppComponents();
    std::string error;
    BackendOptions options;
    options.render = true;
    if (!backend.Open(*engine, options, &error)) Log::Error("[HudBench] " + error);
    if (!lumora::LoadSceneFile(config.assetsDir / "scenes/main.json", &error)) Log::Error("[HudBench] " + error);
    for (int i = 0; i < 30; ++i) backend.Frame();
    lumora::EventDispatcher::Instance().PostEvent(lumora::EventID::InitLevel);
    for (int i = 0; i < 600; ++i) backend.Frame();  // the level is set up and its first step waits
    Transform* ui = GameObject::Find("UI") ? &GameObject::Find("UI")->transform() : nullptr;
    auto shown = [ui](const char* path, bool on) {
      if (Transform* t = ui ? ui->Find(path) : nullptr) t->gameObject()->SetActive(on);
    };
    // Only the level's overlay is left on screen: no splash, home or popup over it.
    shown("Splash", false);
    shown("Home", false);
    shown("Ingame", withHud);
    shown("Ingame/Next", true);
    shown("Ingame/Replay", true);
    if (Transform* panel = ui ? ui->Find("Ingame/SelectItem") : nullptr)
      if (auto* group = panel->gameObject()->GetComponent<CanvasGroup>()) group->alpha = 1;
    shown("Ingame/SelectItem/NextStep", true);
    for (int i = 0; i < 10; ++i) backend.Frame();
  }
  ~HudScene() {
    backend.Close();
    engine.reset();
  }
  std::unique_ptr<Engine> engine;
  HeadlessBackend backend;
};

// 3 s, 2 s and 2.2 s at 60 frames a second: 180, 120 and 132 frames; 3960 holds each whole.
constexpr int kFrames = 3960;

void BM_DrawnFrame(benchmark::State& state, bool withHud) {
  HudScene scene(withHud);
  for (auto _ : state) scene.backend.Frame();
}

BENCHMARK_CAPTURE(BM_DrawnFrame, WithoutHud, false)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFrames)
    ->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_DrawnFrame, WithHud, true)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFrames)
    ->DisplayAggregatesOnly(true);

// The console's table, then what the HUD adds to the median frame.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto without = medians_.find("BM_DrawnFrame/WithoutHud"), with = medians_.find("BM_DrawnFrame/WithHud");
    if (without == medians_.end() || with == medians_.end() || without->second <= 0) return;
    std::printf("median frame: %.0f us without the HUD, %.0f us with it: %+.1f %% (goal <= +10 %%)\n",
                without->second, with->second, (with->second / without->second - 1) * 100);
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Ten repetitions, interleaved, unless the command line says otherwise (a later flag wins).
  std::vector<char*> args(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=10";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, interleave});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
