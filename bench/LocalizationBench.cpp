// Switching the language on a 540x960 headless screen full of labels: every text of the table
// on its own label (about fifty, the game's screens together), each following the language.
// One iteration is the switch and the whole frame after it: every label takes its new text,
// picks its font and is measured, laid out, rasterised by stb_truetype and drawn. Goal: 20 ms.
// The texts of a language are not in the text cache when it is switched to (the cache is
// aged out between iterations, outside the timing), so every label is rasterised afresh.
// Also a frame with no change, where nothing is rasterised.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "data/LocalizationSetup.h"
#include "data/LocalizationText.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/localization/Localization.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

constexpr const char* kLanguages[] = {"English",  "French",  "German",  "Italian",    "Japanese",
                                      "Korean",   "Russian", "Spanish", "Vietnamese", "Chinese"};

struct LabelScene {
  LabelScene() {
    Log::SetConsole(false);
    EngineConfig config;
    config.assetsDir = std::string(LUMORA_SOURCE_DIR) + "/assets";
    config.dataDir = "/tmp/lumora-bench-data";
    engine = std::make_unique<Engine>(config);
    std::string error;
    if (!backend.Open(*engine, {}, &error)) Log::Error("[LocalizationBench] " + error);
    GameObject::Create("Main Camera")->AddComponent<Camera>();
    GameObject::Create("Localization")->AddComponent<lumora::LocalizationSetup>();
    lumora::LocalizationSetup::SetLocalization("English");

    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    const LocalizationTable* table = Localization::table();
    const std::vector<std::string> ids = table ? table->ids() : std::vector<std::string>{};
    for (size_t i = 0; i < ids.size(); ++i) {
      GameObject* go = GameObject::Create("Label", &canvas->transform());
      auto* rt = go->AddComponent<RectTransform>();
      rt->anchorMin = rt->anchorMax = {0, 1};
      rt->pivot = {0, 1};
      rt->anchoredPosition = {20 + static_cast<float>(i % 2) * 530, -20 - static_cast<float>(i / 2) * 74};
      rt->sizeDelta = {510, 70};
      auto* text = go->AddComponent<Text>();
      text->fontSize = 28;
      auto* loc = go->AddComponent<lumora::LocalizationText>();
      loc->localizationID = ids[i];
      loc->isUpper = i % 3 == 0;
      loc->arguments = {"7"};
      labels.push_back(text);
    }
    for (int i = 0; i < 5; ++i) backend.Frame();
  }
  ~LabelScene() {
    backend.Close();
    engine.reset();
  }
  std::unique_ptr<Engine> engine;
  HeadlessBackend backend;
  std::vector<Text*> labels;
  GameObject* canvas = nullptr;
};

void BM_SwitchLanguageAndDrawTheFrame(benchmark::State& state) {
  LabelScene scene;
  size_t next = 1;
  for (auto _ : state) {
    lumora::LocalizationSetup::SetLocalization(kLanguages[next % 10]);
    scene.backend.Frame();
    ++next;
    state.PauseTiming();
    // Texts leave the cache after three seconds unused: hide them that long.
    scene.canvas->SetActive(false);
    for (int i = 0; i < 200; ++i) scene.backend.Frame();
    scene.canvas->SetActive(true);
    state.ResumeTiming();
  }
  state.counters["labels"] = static_cast<double>(scene.labels.size());
}
BENCHMARK(BM_SwitchLanguageAndDrawTheFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_FrameWithoutAChange(benchmark::State& state) {
  LabelScene scene;
  lumora::LocalizationSetup::SetLocalization("Japanese");
  for (int i = 0; i < 3; ++i) scene.backend.Frame();
  for (auto _ : state) scene.backend.Frame();
  state.counters["labels"] = static_cast<double>(scene.labels.size());
}
BENCHMARK(BM_FrameWithoutAChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
