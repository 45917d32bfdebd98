// Headless frames of a 540x960 scene of 200 moving, overlapping sprites that scale and turn
// every frame as real levels' sprites do: with drawing (the engine's rasteriser) and without.
// items_per_second is frames per second. Also the time from nothing to the first drawn frame of
// the demo scene, against a bare SDL program doing the same (a software renderer on a surface
// of that size, the scene's picture decoded, uploaded and drawn once).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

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

// The peer: SDL alone making the same first frame of the same size.
void BM_BareSdlFirstFrame(benchmark::State& state) {
  const std::string png = std::string(LUMORA_SOURCE_DIR) + "/assets/images/tools/brush.png";
  for (auto _ : state) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::string error;
    const auto picture = Image::LoadPng(png, &error);
    if (!renderer || !picture) {
      state.SkipWithError(("no bare SDL frame: " + error + SDL_GetError()).c_str());
      break;
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             picture->width(), picture->height());
    SDL_UpdateTexture(texture, nullptr, picture->pixels().data(), picture->width() * 4);
    SDL_SetRenderDrawColor(renderer, 25, 25, 30, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect where{200, 400, picture->width(), picture->height()};
    SDL_RenderCopy(renderer, texture, nullptr, &where);
    SDL_RenderFlush(renderer);
    benchmark::DoNotOptimize(surface->pixels);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
}
BENCHMARK(BM_BareSdlFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
