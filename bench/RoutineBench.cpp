// Resuming 10,000 routines whose waits all end in the same frame.
#include <benchmark/benchmark.h>

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"

using namespace engine;

namespace {

class Host : public Component {};

// Loops forever, so one start serves every timed frame; the counter is held by reference and must
// outlive the last resume.
Routine EveryFrame(long& counter) {
  for (;;) {
    co_await WaitFrame();
    ++counter;
  }
}

Routine AfterSeconds(long& counter) {
  for (;;) {
    co_await WaitSeconds(1.0 / 60.0);
    ++counter;
  }
}

template <Routine (*Make)(long&)>
void BM_Resume10k(benchmark::State& state) {
  Log::SetConsole(false);
  Engine e;
  Host* host = GameObject::Create("host")->AddComponent<Host>();
  long counter = 0;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) host->StartRoutine(Make(counter));
  for (auto _ : state) {
    // The step equals the wait in AfterSeconds, so its waits fall due each frame; a shorter step
    // would leave routines waiting and trip the check below.
    e.clock().BeginFrame(1.0 / 60.0);
    e.routines().ResumeAfterUpdate();
  }
  state.SetItemsProcessed(counter);
  // With 10,000 routines, 500 iterations need a count of at least 5,000,000; fewer means some
  // waits outlasted their frame.
  if (counter < static_cast<long>(state.iterations()) * n) state.SkipWithError("not every routine resumed each frame");
}

}  // namespace

BENCHMARK(BM_Resume10k<EveryFrame>)->Name("ResumeWaitFrame")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Resume10k<AfterSeconds>)->Name("ResumeWaitSeconds")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
