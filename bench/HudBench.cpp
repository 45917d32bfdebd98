// The in-game HUD's cost on a drawn frame: the game scene at 540x960 headless playing Level_1
// (its first step waiting for the player), every frame drawn, with the HUD up (title, navigation and hint buttons, next and replay with their
// labels, the item panel open with its caption and button: ten labels and more) against the
// same frame with the HUD switched off. Labels rasterise their text only when it changes, so
// the goal is at most 10 % more per frame with the HUD than without.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

void BM_DrawnFrame(benchmark::State& state, bool withHud) {
  HudScene scene(withHud);
  for (auto _ : state) scene.backend.Frame();
}

BENCHMARK_CAPTURE(BM_DrawnFrame, WithoutHud, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawnFrame, WithHud, true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
