// The sound's hot paths, as a share of one core:
//   BM_MusicDecode        decoding the play track (Ogg Vorbis, 32 kHz stereo) piece by piece into
//                         its ring, as the streaming thread does while music plays.
//                         Goal: at most 2 % of one core.
//   BM_MixCallback        one sound-card callback of 1024 frames at 48 kHz stereo mixing 32 looping
//                         effects and the music stream, the music decoded meanwhile on the
//                         streaming thread. Goal: at most 5 % of one core on average, and no
//                         callback longer than a quarter of its buffer (5.33 ms).
// Counters: core_pct (CPU time over the sound's duration, in percent), max_ms and
// max_buffer_pct (the longest callback, in ms and as a share of its buffer), p99_ms, underruns
// (buffers whose music had to wait: should stay 0). The longest callback is wall time on a shared
// machine, so it includes the moments the scheduler took the core away.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioStream.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Resources.h"

namespace {

using Clock = std::chrono::steady_clock;

engine::EngineConfig Config() {
  engine::EngineConfig config;
  config.assetsDir = std::string(LUMORA_SOURCE_DIR) + "/assets";
  config.dataDir = std::string(LUMORA_SOURCE_DIR) + "/build/bench-data";
  return config;
}

void BM_MusicDecode(benchmark::State& state) {
  engine::Engine engine(Config());
  const auto track = engine::Resources::Load<engine::AudioClip>("tracks/play");
  if (!track) {
    state.SkipWithError("tracks/play is missing");
    return;
  }
  engine::AudioStream stream(track, 0, /*loop=*/true);
  double seconds = 0;
  for (auto _ : state) {
    // One top-up of the ring and its playing out, as the sound card takes it.
    const size_t added = stream.Fill();
    engine::SampleRing& ring = stream.ring();
    ring.Consume(ring.ReadableFrames());
    seconds += static_cast<double>(added) / track->frequency();
  }
  // CPU seconds per second of music, in percent.
  state.counters["core_pct"] = benchmark::Counter(seconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MusicDecode)->Unit(benchmark::kMicrosecond);

void BM_MixCallback(benchmark::State& state) {
  constexpr int kFrames = 1024;
  constexpr int kRate = 48000;
  constexpr int kVoices = 32;
  engine::Engine engine(Config());
  auto clips = engine::Resources::LoadAll<engine::AudioClip>("Sounds");
  const auto track = engine::Resources::Load<engine::AudioClip>("tracks/play");
  if (!clips || clips->empty() || !track) {
    state.SkipWithError("the game's sounds or tracks/play are missing");
    return;
  }
  engine::AudioMixer& mixer = engine::AudioMixer::Get();
  mixer.SetDeviceAttached(true);  // music decoded on the streaming thread, as with a sound card
  for (int i = 0; i < kVoices; ++i) {
    auto* s = engine::GameObject::Create("effect")->AddComponent<engine::AudioSource>();
    s->SetClip((*clips)[static_cast<size_t>(i) % clips->size()]);
    s->SetLoop(true);
    s->SetVolume(0.5f);
    s->Play();
  }
  auto* music = engine::GameObject::Create("music")->AddComponent<engine::AudioSource>();
  music->SetClip(track);
  music->SetLoop(true);
  music->SetVolume(0.75f);
  music->Play();

  std::vector<float> out(static_cast<size_t>(kFrames) * 2);
  double longest = 0, total = 0;
  int64_t calls = 0;
  std::vector<double> each;
  each.reserve(4096);
  const uint64_t underrunsBefore = mixer.streamUnderruns();
  for (auto _ : state) {
    const auto start = Clock::now();
    mixer.Mix(out.data(), kFrames, 2, kRate);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    longest = std::max(longest, took);
    total += took;
    each.push_back(took);
    ++calls;
    benchmark::DoNotOptimize(out.data());
    // A card asks every 21.3 ms; the benchmark asks back to back, so it gives the streaming
    // thread a moment now and then to keep the music ahead, as real time would.
    if (calls % 4 == 0) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(6));
      state.ResumeTiming();
    }
  }
  const double buffer = static_cast<double>(kFrames) / kRate;
  state.counters["core_pct"] = 100.0 * total / (static_cast<double>(calls) * buffer);
  state.counters["max_ms"] = longest * 1000.0;
  std::sort(each.begin(), each.end());
  state.counters["p99_ms"] = each.empty() ? 0.0 : each[each.size() * 99 / 100] * 1000.0;
  state.counters["max_buffer_pct"] = 100.0 * longest / buffer;
  state.counters["underruns"] = static_cast<double>(mixer.streamUnderruns() - underrunsBefore);
  mixer.SetDeviceAttached(false);
}
BENCHMARK(BM_MixCallback)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
