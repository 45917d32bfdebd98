// Headless frames of a 540x960 scene of 200 moving, overlapping sprites that scale and turn
// every frame as real levels' sprites do: with drawing (the engine's rasteriser) and without.
// items_per_second is frames per second. Also the time from nothing to the first drawn frame of
// the demo scene in process, against a bare SDL program drawing the same frame (its pictures
// decoded, its triangles and texts drawn by SDL's software renderer). bench_Start measures the
// same in fresh processes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "BareSdlFrame.h"
#include "FirstFrameCapture.h"
#include "app/SceneLoading.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

using namespace engine;

namespace {

// A soft round picture with a hard rim: blended edges like the game's pictures.
std::shared_ptr<Sprite> MakePicture() {
  auto image = std::make_shared<Image>(96, 96);
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 96; ++x) {
      const float d = std::hypot(static_cast<float>(x) - 47.5f, static_cast<float>(y) - 47.5f) / 48.0f;
      uint8_t* p = image->PixelAt(x, y);
      p[0] = static_cast<uint8_t>(200 + 55 * (1 - d > 0 ? 1 - d : 0));
      p[1] = static_cast<uint8_t>(120 + x);
      p[2] = static_cast<uint8_t>(90 + y);
      p[3] = d < 0.9f ? 255 : (d < 1 ? static_cast<uint8_t>((1 - d) * 2550) : 0);
    }
  }
  image->Touch();
  return Sprite::FromImage(image, "bench", 100);
}

// Drifts, breathes in size and, for a quarter of the sprites, turns every frame, so every
// sprite lands on new pixels at a new scale each frame, as in play.
class Drift : public Component {
 public:
  float phase = 0;
  bool turn = true;
  void Update() override {
    phase += 0.02f;
    if (turn) transform()->SetLocalEulerAngles({0, 0, phase * 30});
    const float size = 1.0f + 0.25f * std::sin(phase * 1.7f);
    transform()->SetLocalScale({size, size, 1});
    Vector3 p = transform()->localPosition();
    p.x += std::sin(phase) * 0.01f;
    transform()->SetLocalPosition(p);
  }
};

struct BenchScene {
  explicit BenchScene(bool render) {
    Log::SetConsole(false);
    EngineConfig config;
    config.assetsDir = std::string(LUMORA_SOURCE_DIR) + "/assets";
    config.dataDir = "/tmp/lumora-bench-data";
    engine = std::make_unique<Engine>(config);
    BackendOptions options;
    options.render = render;
    std::string error;
    if (!backend.Open(*engine, options, &error)) Log::Error("[RenderBench] " + error);
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->orthographicSize = 7.5f;
    auto picture = MakePicture();
    for (int i = 0; i < 200; ++i) {
      auto* go = GameObject::Create("Sprite");
      go->transform().SetPosition({-4 + static_cast<float>(i % 10) * 0.9f, -7 + static_cast<float>(i / 10) * 0.7f, 0});
      auto* sr = go->AddComponent<SpriteRenderer>();
      sr->sprite = picture;
      sr->sortingOrder = i % 7;
      sr->color = {1, 1, 1, i % 3 == 0 ? 0.7f : 1.0f};
      auto* d = go->AddComponent<Drift>();
      d->phase = static_cast<float>(i);
      d->turn = i % 4 == 0;
    }
  }
  ~BenchScene() {
    backend.Close();
    engine.reset();
  }
  std::unique_ptr<Engine> engine;
  HeadlessBackend backend;
};

void BM_Headless200Sprites(benchmark::State& state) {
  BenchScene scene(state.range(0) != 0);
  for (int i = 0; i < 10; ++i) scene.backend.Frame();  // textures uploaded, caches warm
  for (auto _ : state) scene.backend.Frame();
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(state.range(0) ? "frames, drawn" : "frames, not drawn");
}
BENCHMARK(BM_Headless200Sprites)->Arg(1)->Arg(0)->ArgName("render")->Unit(benchmark::kMicrosecond);

// From no engine to the first frame of the demo scene on the screen of the headless runner:
// engine, backend (fonts, surface), scene file, first frame. The process start is not in it;
// scripts/bench.sh measures the whole program too.
void BM_DemoSceneToFirstFrame(benchmark::State& state) {
  Log::SetConsole(false);
  for (auto _ : state) {
    EngineConfig config;
    config.assetsDir = std::string(LUMORA_SOURCE_DIR) + "/assets";
    config.dataDir = "/tmp/lumora-bench-data";
    Engine engine(config);
    lumora::RegisterAppComponents();
    HeadlessBackend backend;
    std::string error;
    backend.Open(engine, {}, &error);
    lumora::LoadSceneFile(config.assetsDir / "scenes/engine_demo.json", &error);
    backend.Frame();
    benchmark::DoNotOptimize(backend.frames());
    backend.Close();
  }
}
BENCHMARK(BM_DemoSceneToFirstFrame)->Unit(benchmark::kMillisecond);

// The peer: a bare SDL program making the same first frame from nothing: it reads and decodes
// the same picture files and the font, and draws the same triangles and texts with SDL's
// software renderer (bench/peer/). Its frame is taken from the game's first frame once, before
// the timing; a bare program would have it compiled in.
void BM_BareSdlFirstFrame(benchmark::State& state) {
  const std::filesystem::path assets = std::filesystem::path(LUMORA_SOURCE_DIR) / "assets";
  peer::FrameScript frame;
  std::string error;
  if (!peer::CaptureFirstFrame(assets, assets / "scenes/engine_demo.json", frame, error)) {
    state.SkipWithError(("no frame for the peer: " + error).c_str());
    return;
  }
  for (auto _ : state) {
    uint64_t checksum = 0;
    if (!peer::DrawBareSdlFrame(frame, error, &checksum)) {
      state.SkipWithError(("no bare SDL frame: " + error).c_str());
      break;
    }
    benchmark::DoNotOptimize(checksum);
  }
  state.counters["pictures"] = static_cast<double>(frame.pictures.size());
  state.counters["items"] = static_cast<double>(frame.items.size());
}
BENCHMARK(BM_BareSdlFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
