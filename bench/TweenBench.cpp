// Stepping 10,000 running tweens by one frame: ours (position tweens on 10,000 transforms,
// endless yoyo so none ends) against tweeny tweens that move the same transforms the same way.
// Goal: ours at most 0.5 ms a frame and at most twice tweeny's time.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"
#include "platform/tween/detail/Tweeny.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::vector<Transform*> MakeObjects(int n) {
  std::vector<Transform*> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(&GameObject::Create("o")->transform());
  return out;
}

void BM_OurTweens(benchmark::State& state) {
  Log::SetConsole(false);
  Engine e;
  const int n = static_cast<int>(state.range(0));
  auto objects = MakeObjects(n);
  for (int i = 0; i < n; ++i)
    Tweens::LocalMove(objects[static_cast<size_t>(i)], {1.0f + i % 7, 2, 0}, 1.0f + (i % 5) * 0.25f)
        .SetEase(Ease::InOutCubic)
        .SetLoops(-1, LoopType::Yoyo);
  TweenManager& m = TweenManager::Get();
  e.clock().BeginFrame(kFrame);  // past the frame the tweens were made in
  for (auto _ : state) {
    e.clock().BeginFrame(kFrame);
    m.Update();
  }
  benchmark::DoNotOptimize(objects.back()->localPosition());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
  if (m.activeCount() != static_cast<size_t>(n)) state.SkipWithError("tweens ended");
}

void BM_TweenyTweens(benchmark::State& state) {
  Log::SetConsole(false);
  Engine e;
  const int n = static_cast<int>(state.range(0));
  auto objects = MakeObjects(n);
  using T3 = tweeny::tween<float, float, float>;
  std::vector<T3> tweens;
  tweens.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    tweens.push_back(tweeny::from(0.0f, 0.0f, 0.0f)
                         .to(1.0f + i % 7, 2.0f, 0.0f)
                         .during(1000 + (i % 5) * 250)
                         .via(tweeny::easing::cubicInOut));
  const int32_t stepMs = 16;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      T3& t = tweens[static_cast<size_t>(i)];
      const auto v = t.step(stepMs);
      objects[static_cast<size_t>(i)]->SetLocalPosition({std::get<0>(v), std::get<1>(v), std::get<2>(v)});
      // Yoyo by hand, as tweeny has no loops of its own.
      if (t.progress() >= 1.0f)
        t.backward();
      else if (t.progress() <= 0.0f)
        t.forward();
    }
  }
  benchmark::DoNotOptimize(objects.back()->localPosition());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

// The same count of tweens nested two by two in sequences, looping.
void BM_OurSequences(benchmark::State& state) {
  Log::SetConsole(false);
  Engine e;
  const int n = static_cast<int>(state.range(0));
  auto objects = MakeObjects(n);
  for (int i = 0; i + 1 < n; i += 2) {
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::LocalMoveX(objects[static_cast<size_t>(i)], 1, 0.5f))
        .Join(Tweens::Scale(objects[static_cast<size_t>(i + 1)], 2.0f, 0.75f))
        .SetLoops(-1, LoopType::Restart);
  }
  TweenManager& m = TweenManager::Get();
  e.clock().BeginFrame(kFrame);
  for (auto _ : state) {
    e.clock().BeginFrame(kFrame);
    m.Update();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

}  // namespace

BENCHMARK(BM_OurTweens)->Name("StepTweens/engine")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenyTweens)->Name("StepTweens/tweeny")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OurSequences)->Name("StepTweensInSequences/engine")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
