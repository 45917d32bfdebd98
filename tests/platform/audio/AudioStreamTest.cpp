// Music streamed from Ogg Vorbis: decoded a piece at a time into a ring and mixed from it,
// sample for sample what a whole decode gives, looping without a gap, on the main thread or on
// the streaming thread, and a damaged file gives one message and silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/VorbisDecoder.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Resources.h"
#include "support/AudioDecode.h"
#include "support/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The whole track decoded at once, the way the stream must reproduce it.
using testing_support::DecodeWhole;

class AudioStreamTest : public testing_support::EngineTest {
 protected:
  std::shared_ptr<AudioClip> home = Resources::Load<AudioClip>("tracks/home");
  AudioMixer& mixer = AudioMixer::Get();
  AudioSource* source = GameObject::Create("music")->AddComponent<AudioSource>();

  // Mixes `frames` at the clip's own rate, so output frame i is decoded frame i exactly.
  std::vector<float> Mix(int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    mixer.Mix(out.data(), frames, 2, home->frequency());
    return out;
  }
};

}  // namespace

TEST_F(AudioStreamTest, ATrackIsKeptCompressedAndKnowsItsShape) {
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->isStreamed());
  EXPECT_EQ(home->channels(), 2);
  EXPECT_EQ(home->frequency(), 32000);
  EXPECT_NEAR(home->length(), 16 * 4 * 60.0 / 92.0, 0.01);  // sixteen bars at 92 beats a minute
  EXPECT_LT(home->encodedBytes() * 8, static_cast<size_t>(home->samples()) * 4)
      << "kept as Vorbis, at least 8x smaller than 16-bit PCM";
  EXPECT_EQ(DecodeWhole(*home).size(), static_cast<size_t>(home->samples()) * 2)
      << "the length the last page announces is what decodes";
}

// Started 0.74 s before its end and looping: the output is the last of the track and
// then the start again, frame for frame, across ring wraps and buffer edges.
TEST_F(AudioStreamTest, MixedStreamIsTheDecodedTrackAndLoopsWithoutAGap) {
  const auto whole = DecodeWhole(*home);
  const size_t n = whole.size() / 2;
  mixer.SetDeviceMode(AudioMixer::DeviceMode::MainThread);
  source->SetClip(home);
  source->SetLoop(true);
  source->SetTime(41.0f);  // a whole number of frames
  const auto start = static_cast<size_t>(41 * home->frequency());
  source->Play();
  size_t frame = 0;
  size_t wrong = 0;
  for (int buffer = 0; buffer < 40; ++buffer) {  // 1.25 s in uneven buffers
    const int frames = 700 + buffer * 13;
    const auto out = Mix(frames);
    for (int i = 0; i < frames; ++i, ++frame) {
      const size_t at = (start + frame) % n;
      if (std::abs(out[2 * i] - whole[2 * at]) > 1e-6f || std::abs(out[2 * i + 1] - whole[2 * at + 1]) > 1e-6f) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_NEAR(source->time(), static_cast<float>((start + frame) % n) / home->frequency(), 1e-3);
  EXPECT_EQ(mixer.streamUnderruns(), 0u);
}

// With a sound card the streaming thread decodes ahead. The test thread plays the card and
// mixes as fast as it can, faster than any card, so the ring may run dry; the voice then waits
// (silence to the end of that buffer) and goes on where it was: nothing is skipped or repeated.
TEST_F(AudioStreamTest, OnTheStreamingThreadTheSoundGoesOnInOrderEvenWhenTheRingRunsDry) {
  const auto whole = DecodeWhole(*home);
  mixer.SetDeviceAttached(true);
  source->SetClip(home);
  source->SetLoop(true);
  source->Play();
  size_t matched = 0;
  size_t broken = 0;
  const size_t goal = static_cast<size_t>(home->frequency()) * 3;
  std::thread card([&] {
    std::vector<float> out(512 * 2);
    while (matched < goal && broken == 0) {
      mixer.Mix(out.data(), 512, 2, home->frequency());
      for (size_t i = 0; i < 512; ++i) {
        if (out[2 * i] == whole[2 * matched] && out[2 * i + 1] == whole[2 * matched + 1]) {
          ++matched;
          continue;
        }
        // A dry ring: the rest of this buffer is silence.
        for (size_t k = i; k < 512; ++k)
          if (out[2 * k] != 0.0f || out[2 * k + 1] != 0.0f) ++broken;
        break;
      }
    }
  });
  card.join();
  EXPECT_EQ(broken, 0u);
  EXPECT_GE(matched, goal);
}

TEST_F(AudioStreamTest, SeekingAStreamDecodesFromTheNewPlace) {
  const auto whole = DecodeWhole(*home);
  mixer.SetDeviceMode(AudioMixer::DeviceMode::MainThread);
  source->SetClip(home);
  source->SetLoop(true);
  source->Play();
  Mix(2000);
  source->SetTime(10.0f);
  const auto out = Mix(4000);
  // The old place fades out over the ramp while the new one starts; after it, only the new.
  const size_t ramp = static_cast<size_t>(AudioMixer::kRampSeconds * home->frequency()) + 2;
  const size_t at = static_cast<size_t>(10.0 * home->frequency());
  size_t wrong = 0;
  for (size_t i = ramp; i < 4000; ++i)
    if (std::abs(out[2 * i] - whole[2 * (at + i)]) > 1e-6f) ++wrong;
  EXPECT_EQ(wrong, 0u);
  EXPECT_NEAR(source->time(), 10.0f + 4000.0f / home->frequency(), 1e-3);
}

// Without a device nothing is decoded: the playhead follows the clock, and a track that does
// not loop ends after its length, as it would on a sound card.
TEST_F(AudioStreamTest, WithoutADeviceAStreamOnlyMovesItsPlayhead) {
  source->SetClip(home);
  source->Play();
  Seconds(10);
  EXPECT_NEAR(source->time(), 10.0f, 0.05f);
  EXPECT_TRUE(source->isPlaying());
  Seconds(home->length() - 10 + 0.1);
  EXPECT_FALSE(source->isPlaying());
  // Switching a device on mid-track picks the decoding up where the playhead is.
  source->SetLoop(true);
  source->SetTime(20.0f);
  source->Play();
  Frames(2);
  mixer.SetDeviceMode(AudioMixer::DeviceMode::MainThread);
  const auto whole = DecodeWhole(*home);
  const auto from = static_cast<size_t>(source->time() * home->frequency());
  const auto out = Mix(1000);
  EXPECT_NEAR(out[200], whole[2 * (from + 100)], 0.05f) << "continues near the same place";
}

class DamagedMusicTest : public testing_support::EngineTest {
 protected:
  DamagedMusicTest() {
    const auto good = testing_support::FileBytes(testing_support::AssetsDir() / "tracks" / "home.ogg");
    const fs::path tracks = assets_.path() / "tracks";
    fs::create_directories(tracks);
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
      std::ofstream(tracks / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
    };
    write("empty.ogg", {});
    write("text.ogg", {'h', 'e', 'l', 'l', 'o'});
    write("headers_only.ogg", std::vector<uint8_t>(good.begin(), good.begin() + 3000));
    auto garbled = good;
    for (size_t i = good.size() / 3; i < good.size() / 3 + 40000; ++i) garbled[i] = static_cast<uint8_t>(i * 131);
    write("garbled.ogg", garbled);
    EngineConfig config;
    config.assetsDir = assets_.path();
    config.dataDir = data_.path();
    engine_.reset();
    engine_ = std::make_unique<Engine>(config);
  }
  testing_support::TempDir assets_;
};

TEST_F(DamagedMusicTest, AFileThatIsNoVorbisGivesOneMessageNamingItAndNoClip) {
  for (const char* name : {"empty", "text", "headers_only"}) {
    log_.Clear();
    EXPECT_EQ(Resources::Load<AudioClip>(std::string("tracks/") + name), nullptr) << name;
    EXPECT_EQ(log_.Count(LogLevel::Error), 1u) << name;
    EXPECT_EQ(log_.Count(LogLevel::Error, name), 1u) << "the message names the file";
  }
}

// Damage past the headers shows only while playing: the whole track plays through its length
// with the sound in range, and if the decoder has to give up, one message says so and the voice
// ends quietly; the game goes on either way.
TEST_F(DamagedMusicTest, DamageInsideTheTrackNeverBreaksTheMixAndSaysSoAtMostOnce) {
  auto clip = Resources::Load<AudioClip>("tracks/garbled");
  ASSERT_NE(clip, nullptr);
  AudioMixer& mixer = AudioMixer::Get();
  mixer.SetDeviceMode(AudioMixer::DeviceMode::MainThread);
  auto* source = GameObject::Create("music")->AddComponent<AudioSource>();
  source->SetClip(clip);
  source->Play();
  std::vector<float> out(4800 * 2);
  size_t outOfRange = 0;
  for (int i = 0; i < 60 * 50 && source->isPlaying(); ++i) {
    mixer.Mix(out.data(), 800, 2, 48000);
    for (float v : out)
      if (!(v >= -1.0f && v <= 1.0f)) ++outOfRange;
    Frames(1);
  }
  EXPECT_FALSE(source->isPlaying()) << "the track ended within its length";
  EXPECT_EQ(outOfRange, 0u);
  EXPECT_LE(log_.Count(LogLevel::Error), 1u);
  EXPECT_EQ(log_.Count(LogLevel::Error), log_.Count(LogLevel::Error, "tracks/garbled"));
}
