// Mixing real samples for a device: resampling by clip rate and pitch, volume and mute, loop
// and end of clip inside one buffer, and who moves the playheads once a device is attached.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

constexpr int kRate = 44100;

class AudioMixerTest : public testing_support::EngineTest {
 protected:
  AudioMixer& mixer = AudioMixer::Get();
  AudioSource* source = GameObject::Create("speaker")->AddComponent<AudioSource>();

  std::vector<float> MixStereo(int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2, 99.0f);  // Mix must overwrite
    mixer.Mix(out.data(), frames, 2, kRate);
    return out;
  }
  static float Rms(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, v.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(v[i]) * v[i];
    return to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.0f;
  }
  // Sign changes of the left channel: twice the frequency per second of sound.
  static int Crossings(const std::vector<float>& stereo) {
    int n = 0;
    for (size_t i = 2; i < stereo.size(); i += 2)
      if ((stereo[i - 2] < 0) != (stereo[i] < 0)) ++n;
    return n;
  }
};

}  // namespace

TEST_F(AudioMixerTest, ToneComesOutResampledToTheDeviceRateOnBothChannels) {
  // 441 Hz at 22050 Hz, mixed at 44100 Hz for 0.1 s: 44.1 periods, about 88 sign changes.
  source->SetClip(AudioClip::Tone("a", 1.0f, 441.0f, 22050, 0.5f));
  source->Play();
  const auto out = MixStereo(kRate / 10);
  EXPECT_NEAR(Rms(out), 0.5f / std::sqrt(2.0f), 0.01f);
  EXPECT_NEAR(Crossings(out), 88, 2);
  for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]);
  EXPECT_NEAR(source->time(), 0.1f, 1e-4);  // Mix moved the playhead by what it wrote

  source->SetPitch(2);
  EXPECT_NEAR(Crossings(MixStereo(kRate / 10)), 176, 3);
  EXPECT_NEAR(source->time(), 0.3f, 1e-4);
}

TEST_F(AudioMixerTest, VolumeMuteAndPauseShapeTheOutput) {
  source->SetClip(AudioClip::Tone("a", 2.0f, 300.0f, kRate, 0.8f));
  source->SetLoop(true);
  source->Play();
  const float full = Rms(MixStereo(4410));
  // Changes glide over a few milliseconds; measured after the glide.
  const size_t settled = 2 * static_cast<size_t>(AudioMixer::kRampSeconds * kRate + 2);
  source->SetVolume(0.25f);
  EXPECT_NEAR(Rms(MixStereo(4410), settled), full * 0.25f, 0.01f);
  source->SetMute(true);
  EXPECT_EQ(Rms(MixStereo(4410), settled), 0.0f);
  EXPECT_NEAR(source->time(), 0.3f, 1e-4);  // muted sound still runs
  source->SetMute(false);
  source->Pause();
  MixStereo(4410);                          // fades out within its first few milliseconds
  const float paused = source->time();
  EXPECT_LT(paused, 0.3f + 2 * AudioMixer::kRampSeconds);
  EXPECT_EQ(Rms(MixStereo(4410)), 0.0f);
  EXPECT_FLOAT_EQ(source->time(), paused);  // paused sound does not run
  source->UnPause();
  EXPECT_NEAR(Rms(MixStereo(4410), settled), full * 0.25f, 0.01f);
}

// Stopping used to cut the wave wherever it stood: a click. Now the last buffer of a stopped
// sound falls smoothly to silence within the ramp, never jumping, and the voice is then gone.
TEST_F(AudioMixerTest, StoppingFadesOutOverAFewMillisecondsInsteadOfCutting) {
  mixer.SetDeviceMode(AudioMixer::DeviceMode::MainThread);  // this thread mixes, as a device would
  source->SetClip(AudioClip::FromFloat("dc", std::vector<float>(kRate, 0.6f), 1, kRate));
  source->SetLoop(true);
  source->Play();
  EXPECT_FLOAT_EQ(MixStereo(256)[510], 0.6f);
  source->Stop();
  EXPECT_FALSE(source->isPlaying()) << "reads as stopped at once";
  const auto out = MixStereo(1024);
  const auto ramp = static_cast<size_t>(AudioMixer::kRampSeconds * kRate);
  EXPECT_GT(out[0], 0.55f) << "no cut at the first sample";
  float largestStep = 0;
  for (size_t i = 2; i < out.size(); i += 2) largestStep = std::max(largestStep, std::abs(out[i] - out[i - 2]));
  EXPECT_LT(largestStep, 0.6f / static_cast<float>(ramp) * 1.5f) << "the fade has no jumps";
  EXPECT_EQ(out[2 * (ramp + 4)], 0.0f) << "silent once the ramp is over";
  EXPECT_EQ(Rms(MixStereo(1024)), 0.0f);
  Frames(1);
  EXPECT_EQ(mixer.voiceCount(), 0u);
}
TEST_F(AudioMixerTest, LoopWrapsInsideABufferAndAOneShotEndsThere) {
  auto shortTone = AudioClip::Tone("blip", 0.01f, 1000.0f, kRate, 0.5f);  // 441 frames
  source->SetClip(shortTone);
  source->SetLoop(true);
  source->Play();
  auto out = MixStereo(2000);
  EXPECT_GT(Rms(out, 3000, 4000), 0.2f);  // still sounding after four rounds
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), (2000 % 441) / static_cast<float>(kRate), 1e-4);

  source->Stop();
  source->PlayOneShot(shortTone);
  out = MixStereo(2000);
  EXPECT_GT(Rms(out, 0, 800), 0.2f);
  EXPECT_EQ(Rms(out, 2 * 442), 0.0f);  // silence after its 441 frames
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioMixerTest, StereoClipsAreAveragedOnAMonoDeviceAndLoudMixesClamp) {
  auto stereo = AudioClip::FromFloat("lr", {0.6f, -0.2f, 0.6f, -0.2f}, 2, kRate);
  source->SetClip(stereo);
  source->Play();
  float mono[2] = {};
  mixer.Mix(mono, 2, 1, kRate);
  EXPECT_NEAR(mono[0], 0.2f, 1e-6);

  auto loud = AudioClip::FromFloat("loud", std::vector<float>(100, 0.9f), 1, kRate);
  for (int i = 0; i < 3; ++i) source->PlayOneShot(loud);
  const auto out = MixStereo(50);
  EXPECT_FLOAT_EQ(out[10], 1.0f);
}

TEST_F(AudioMixerTest, WithADeviceAttachedOnlyMixMovesThePlayheads) {
  source->SetClip(AudioClip::Tone("a", 1.0f));
  source->Play();
  Frames(6);
  EXPECT_NEAR(source->time(), 0.1f, 1e-4);
  mixer.SetDeviceAttached(true);
  Frames(30);
  EXPECT_NEAR(source->time(), 0.1f, 1e-4);
  MixStereo(kRate / 5);
  EXPECT_NEAR(source->time(), 0.3f, 1e-4);
  MixStereo(kRate);  // runs past the end: the voice ends, the next frame drops it
  EXPECT_FALSE(source->isPlaying());
  Frames(1);
  EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST_F(AudioMixerTest, ASoundStartedDuringAFrameFirstMovesInTheNextFrame) {
  struct PlaysInUpdate : Component {
    AudioSource* target = nullptr;
    void Update() override {
      if (target && !target->isPlaying()) target->Play();
    }
  };
  source->SetClip(AudioClip::Tone("a", 1.0f));
  GameObject::Create("player")->AddComponent<PlaysInUpdate>()->target = source;
  Frames(1);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  Frames(3);
  EXPECT_NEAR(source->time(), 0.05f, 1e-4);
}

// The game starts, changes, pauses and destroys 300 sources while a device thread mixes as
// fast as it can. Afterwards exactly the looping sources that were kept still sound (the paused
// ones hold), every one-shot ended, the output never left [-1, 1], everything stopped falls
// silent, and every voice's place came back for reuse.
TEST_F(AudioMixerTest, ADeviceThreadMixesWhileTheGameStartsChangesAndDestroysSources) {
  mixer.SetDeviceAttached(true);
  auto clip = AudioClip::Tone("a", 0.05f);
  std::atomic<bool> stop{false};
  std::atomic<int> buffers{0};
  std::atomic<int> outOfRange{0};
  std::atomic<float> lastPeak{0};
  std::thread device([&] {
    std::vector<float> buffer(256 * 2);
    while (!stop) {
      mixer.Mix(buffer.data(), 256, 2, kRate);
      float peak = 0;
      for (float v : buffer) {
        if (!(v >= -1.0f && v <= 1.0f)) ++outOfRange;  // NaN fails too
        peak = std::max(peak, std::abs(v));
      }
      lastPeak = peak;
      ++buffers;
    }
  });
  auto waitBuffers = [&](int n) {
    const int until = buffers + n;
    while (buffers < until) std::this_thread::yield();
  };
  std::vector<AudioSource*> sounding, holding;
  std::vector<GameObject*> all;
  size_t expectedVoices = 0;  // a paused source holds its clip and its one-shot
  for (int i = 0; i < 300; ++i) {
    auto* s = GameObject::Create("s")->AddComponent<AudioSource>();
    s->SetClip(clip);
    s->SetLoop(i % 2 == 0);
    s->Play();
    s->PlayOneShot(clip, 0.5f);
    s->SetPitch(1.0f + static_cast<float>(i % 5) * 0.1f);
    const bool destroyed = i % 3 == 0;
    if (destroyed)
      GameObject::Destroy(s->gameObject());
    else
      all.push_back(s->gameObject());
    if (i % 7 == 0) s->Pause();
    if (i % 2 == 0 && !destroyed) (i % 7 == 0 ? holding : sounding).push_back(s);
    if (!destroyed) expectedVoices += i % 7 == 0 ? 2 : (i % 2 == 0 ? 1 : 0);
    Frames(1);
    waitBuffers(1);  // a frame of the game is several buffers of a card; the short sounds end meanwhile
  }
  waitBuffers(40);  // over 0.2 s of sound: every one-shot (0.05 s) has ended
  Frames(1);
  EXPECT_EQ(sounding.size(), 86u);
  EXPECT_EQ(mixer.voiceCount(), expectedVoices);
  for (AudioSource* s : sounding) {
    EXPECT_TRUE(s->isPlaying());
    EXPECT_LT(s->time(), clip->length());
  }
  for (AudioSource* s : holding) EXPECT_FALSE(s->isPlaying());

  for (GameObject* o : all) GameObject::Destroy(o);
  Frames(1);
  waitBuffers(10);
  Frames(1);
  EXPECT_EQ(mixer.voiceCount(), 0u);
  waitBuffers(2);
  EXPECT_EQ(lastPeak.load(), 0.0f) << "stopped sounds fall silent";
  stop = true;
  device.join();
  EXPECT_EQ(outOfRange.load(), 0);
  EXPECT_GT(buffers.load(), 50);

  // Every place came back: a full set of voices starts again, and one more is refused.
  mixer.SetDeviceAttached(false);
  auto* many = GameObject::Create("many")->AddComponent<AudioSource>();
  for (size_t i = 0; i < AudioMixer::kMaxVoices; ++i) many->PlayOneShot(clip);
  EXPECT_EQ(mixer.voiceCount(), AudioMixer::kMaxVoices);
  many->PlayOneShot(clip);
  EXPECT_EQ(mixer.voiceCount(), AudioMixer::kMaxVoices);
  EXPECT_EQ(log_.Count(LogLevel::Warning, "more than 256 sounds at once"), 1u);
}
