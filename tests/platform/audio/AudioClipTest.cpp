// Clips from Ogg Vorbis files: effects and voices are decoded whole when they load (so a click
// costs what a WAV clip does), music stays compressed, and a damaged effect gives one message
// naming its file and no clip, while the other clips of its folder still load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/VorbisDecoder.h"
#include "platform/audio/WavDecoder.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Resources.h"
#include "support/AudioDecode.h"
#include "support/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class AudioClipTest : public testing_support::EngineTest {};

}  // namespace

TEST_F(AudioClipTest, GameEffectsAndVoicesLoadDecodedAndMusicStaysStreamed) {
  for (const char* path : {"Sounds/Button", "Sounds/GamePlay/xit_nuoc", "Sounds/GamePlay/dem_nguoc_3s",
                           "Sounds/GamePlay/lv8_intro"}) {
    const auto clip = Resources::Load<AudioClip>(path);
    ASSERT_NE(clip, nullptr) << path;
    EXPECT_FALSE(clip->isStreamed()) << path;
    EXPECT_EQ(clip->channels(), 1) << path;
    EXPECT_EQ(clip->frequency(), 22050) << path;
    EXPECT_GT(clip->length(), 0.05f) << path;
    EXPECT_EQ(clip->int16Data().size(), static_cast<size_t>(clip->samples())) << path;
    // Every effect is normalised to a clear peak; a decode that dropped the sound would be flat.
    const auto peak = std::ranges::max(clip->int16Data(), {}, [](int16_t v) { return std::abs(v); });
    EXPECT_GT(std::abs(peak), 8000) << path;
  }
  const auto music = Resources::Load<AudioClip>("tracks/home");
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->isStreamed());
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

// The decoded clip is what the streaming decoder gives, frame for frame, within 16-bit rounding.
TEST_F(AudioClipTest, AWholeDecodeMatchesTheStreamingDecoder) {
  const auto bytes = testing_support::FileBytes(testing_support::AssetsDir() / "Sounds" / "GamePlay" / "choc_mun.ogg");
  const auto clip = AudioClip::DecodeOggVorbis("choc_mun", bytes);
  ASSERT_NE(clip, nullptr);
  const auto decoder = VorbisDecoder::Open(bytes);
  ASSERT_NE(decoder, nullptr);
  std::vector<float> streamed(static_cast<size_t>(decoder->frames()));
  ASSERT_EQ(decoder->Read(streamed.data(), static_cast<int>(streamed.size())), clip->samples());
  float worst = 0;
  for (int64_t i = 0; i < clip->samples(); ++i)
    worst = std::max(worst, std::abs(clip->Sample(i, 0) - std::clamp(streamed[static_cast<size_t>(i)], -1.0f, 1.0f)));
  EXPECT_LT(worst, 1.0f / 16384);
}

// A folder of effects with broken ones among them: each broken file is named once, the good
// clips beside it (Ogg and a WAV someone dropped in) still load, and nothing plays garbage.
TEST_F(AudioClipTest, ADamagedEffectIsNamedOnceAndTheRestOfItsFolderLoads) {
  const testing_support::TempDir assets;
  const fs::path sounds = assets.path() / "Sounds";
  const auto good = testing_support::FileBytes(testing_support::AssetsDir() / "Sounds" / "GamePlay" / "lv8.ogg");
  ASSERT_GT(good.size(), 8000u);
  auto cut = good;
  cut.resize(good.size() / 2);  // the last page, with the length, is gone
  auto garbled = good;
  for (size_t i = good.size() / 3; i < good.size() * 2 / 3; ++i) garbled[i] = static_cast<uint8_t>(i * 131);
  WriteBytes(sounds / "good.ogg", good);
  WriteBytes(sounds / "empty.ogg", {});
  WriteBytes(sounds / "cut.ogg", cut);
  WriteBytes(sounds / "garbled.ogg", garbled);
  ASSERT_TRUE(WavDecoder::Write(sounds / "dropped.wav", std::vector<int16_t>(2205, 1000), 1, 22050));
  EngineConfig config;
  config.assetsDir = assets.path();
  config.dataDir = data_.path();
  engine_.reset();
  engine_ = std::make_unique<Engine>(config);
  log_.Clear();

  const auto clips = Resources::LoadAll<AudioClip>("Sounds");
  ASSERT_TRUE(clips.has_value()) << "a folder with broken files in it is still a folder";
  std::vector<std::string> names;
  for (const auto& clip : *clips) {
    names.push_back(clip->name);
    for (int64_t i = 0; i < clip->samples(); ++i) ASSERT_LE(std::abs(clip->Sample(i, 0)), 1.0f) << clip->name;
  }
  std::ranges::sort(names);
  for (const char* broken : {"empty.ogg", "cut.ogg"}) {
    EXPECT_EQ(log_.Count(LogLevel::Error, broken), 1u) << broken;
    EXPECT_EQ(std::ranges::count(names, fs::path(broken).stem().string()), 0) << broken;
  }
  EXPECT_TRUE(std::ranges::count(names, "good") && std::ranges::count(names, "dropped")) << testing::PrintToString(names);
  // Garbled packets inside the stream either decode to something in range (checked above) or
  // stop the decode, which is then reported like any other damage.
  const bool garbledLoaded = std::ranges::count(names, "garbled") == 1;
  EXPECT_EQ(log_.Count(LogLevel::Error, "garbled.ogg"), garbledLoaded ? 0u : 1u);
  EXPECT_EQ(log_.Count(LogLevel::Error), garbledLoaded ? 2u : 3u);
}
