// Hearing a headless run: --audio-out records the mixed sound of a whole level as a WAV file.
// With music on the track is heard wherever the effects are quiet; with music switched off in
// the settings the file holds the effects alone, sample for sample what a run whose music file
// is missing gives (that run says so once and plays on); the same run always writes the same
// samples. Each track that is no Ogg Vorbis is named once and heard as a missing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/GameDriver.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/WavDecoder.h"
#include "platform/log/Log.h"
#include "support/EngineFixture.h"

namespace fs = std::filesystem;
using engine::LogLevel;

namespace {

constexpr int kRate = 48000;
constexpr long kHomeFrames = 12 * 60;  // the home screen shows from about 6 s on (first launch)

struct Recording {
  bool won = false;
  int64_t levelFrames = 0;
  std::vector<int16_t> pcm;  // stereo, interleaved
  std::string bytes;
};

// Level_1 played by the bot inside the game (headless, --level), or the game left on its home
// screen, with its sound recorded.
// `musicOff` saves the music switch as off first, as the settings screen would.
Recording Record(const fs::path& assets, const fs::path& dir, bool musicOff, bool homeScreen = false,
                 const std::string& level = "Level_1") {
  fs::create_directories(dir / "data");
  if (musicOff) std::ofstream(dir / "data" / "prefs.json") << R"({"int": {"Music": 0}})";
  lumora::CommandLine o;
  o.headless = true;
  if (homeScreen) {
    o.frames = kHomeFrames;  // the game from its start: splash, then the home screen, nobody playing
  } else {
    o.autoplay = true;
    o.level = level;
  }
  o.assetsDir = assets;
  o.dataDir = dir / "data";
  o.maxGameSeconds = 300;
  o.audioOut = dir / "run.wav";
  std::ostringstream out, err;
  std::vector<lumora::LevelOutcome> levels;
  const int code = lumora::App::Run(o, lumora::ServicesOptions{}, std::chrono::steady_clock::now(), out, err, &levels);
  Recording r;
  r.won = code == 0 && (homeScreen || (levels.size() == 1 && levels[0].result == "won"));
  if (!levels.empty()) r.levelFrames = levels[0].frames;
  std::ifstream in(*o.audioOut, std::ios::binary);
  r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const std::vector<uint8_t> raw(r.bytes.begin(), r.bytes.end());
  std::string why;
  auto clip = engine::WavDecoder::Decode(raw, "run", &why);
  EXPECT_NE(clip, nullptr) << why;
  if (clip) {
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), kRate);
    r.pcm = clip->int16Data();
  }
  return r;
}

double Rms(const std::vector<int16_t>& pcm, size_t fromFrame, size_t frames) {
  double sum = 0;
  for (size_t i = 2 * fromFrame; i < 2 * (fromFrame + frames) && i < pcm.size(); ++i)
    sum += static_cast<double>(pcm[i]) * pcm[i];
  return std::sqrt(sum / static_cast<double>(2 * frames)) / 32768.0;
}

// The project's assets without the music folder, or with tracks that are no Ogg Vorbis.
void AssetsWithoutMusic(const fs::path& into, bool damagedTracks = false) {
  fs::create_directories(into);
  for (const auto& entry : fs::directory_iterator(testing_support::AssetsDir()))
    if (entry.path().filename() != "tracks") fs::create_directory_symlink(entry.path(), into / entry.path().filename());
  if (!damagedTracks) return;
  fs::create_directories(into / "tracks");
  for (const char* track : {"home.ogg", "play.ogg"}) std::ofstream(into / "tracks" / track) << "not a track";
}

// The project's assets without the clips whose names begin with `prefix`.
void AssetsWithoutClips(const fs::path& into, const std::string& prefix) {
  fs::create_directories(into);
  for (const auto& entry : fs::directory_iterator(testing_support::AssetsDir()))
    if (entry.path().filename() != "Sounds") fs::create_directory_symlink(entry.path(), into / entry.path().filename());
  fs::create_directories(into / "Sounds");
  for (const auto& entry : fs::recursive_directory_iterator(testing_support::AssetsDir() / "Sounds")) {
    const fs::path relative = fs::relative(entry.path(), testing_support::AssetsDir());
    if (entry.is_directory()) fs::create_directories(into / relative);
    else if (entry.path().filename().string().rfind(prefix, 0) != 0) fs::create_symlink(entry.path(), into / relative);
  }
}

}  // namespace

// A hint-and-drag level says its lines: its intro, each placed item's line, the giggles and hums
// after them and its final song are in the recording, and are all that is missing from a run
// without the level's clips.
TEST(AudioOut, AHintAndDragLevelIsHeardSayingItsVoiceLines) {
  testing_support::TempDir dir;
  const Recording voiced = Record(testing_support::AssetsDir(), dir.path() / "voiced", true, false, "Level_8");
  AssetsWithoutClips(dir.path() / "assets", "lv8");
  const Recording mute = Record(dir.path() / "assets", dir.path() / "mute", true, false, "Level_8");
  ASSERT_TRUE(voiced.won);
  ASSERT_TRUE(mute.won) << "a missing voice clip stops nothing";
  ASSERT_EQ(voiced.pcm.size(), mute.pcm.size()) << "the same level, the same frames";
  std::vector<int16_t> lines(voiced.pcm.size());
  for (size_t i = 0; i < lines.size(); ++i)
    lines[i] = static_cast<int16_t>(std::clamp(voiced.pcm[i] - mute.pcm[i], -32768, 32767));
  const size_t second = kRate;
  int spoken = 0;
  for (size_t from = 0; from + second <= lines.size() / 2; from += second) spoken += Rms(lines, from, second) > 0.01;
  EXPECT_GE(spoken, 8) << "voice lines through the level, not one blip";
}

TEST(AudioOut, MusicIsHeardWhileOnAndOnlyTheEffectsRemainOnceItIsSwitchedOff) {
  testing_support::TempDir dir;
  engine::Log::Capture log;
  const Recording on = Record(testing_support::AssetsDir(), dir.path() / "on", false);
  const Recording again = Record(testing_support::AssetsDir(), dir.path() / "again", false);
  const Recording off = Record(testing_support::AssetsDir(), dir.path() / "off", true);
  EXPECT_EQ(log.Count(LogLevel::Warning, "tracks/"), 0u);
  AssetsWithoutMusic(dir.path() / "assets");
  const Recording missing = Record(dir.path() / "assets", dir.path() / "missing", false);
  EXPECT_EQ(log.Count(LogLevel::Warning, "tracks/"), 1u) << "one message for a missing track";
  AssetsWithoutMusic(dir.path() / "damaged-assets", true);
  const Recording damaged = Record(dir.path() / "damaged-assets", dir.path() / "damaged", false);
  for (const char* track : {"tracks/home.ogg", "tracks/play.ogg"})
    EXPECT_EQ(log.Count(LogLevel::Warning, track) + log.Count(LogLevel::Error, track), 1u)
        << "one message naming the damaged " << track;
  ASSERT_TRUE(damaged.won) << "a damaged track stops nothing";
  EXPECT_TRUE(damaged.pcm == missing.pcm) << "a damaged track is as silent as a missing one";

  for (const Recording* r : {&on, &off, &missing}) {
    ASSERT_TRUE(r->won) << "the game goes on whatever the music does";
    EXPECT_EQ(r->pcm.size() % (kRate / 60 * 2), 0u) << "1/60 s of sound per frame";
    EXPECT_GE(r->pcm.size(), static_cast<size_t>(r->levelFrames) * (kRate / 60) * 2);
  }
  EXPECT_TRUE(on.bytes == again.bytes) << "a headless run always records the same samples";
  ASSERT_EQ(off.pcm.size(), on.pcm.size()) << "the same level, the same frames";
  ASSERT_EQ(missing.pcm.size(), on.pcm.size());
  EXPECT_GT(Rms(off.pcm, 0, off.pcm.size() / 2), 0.01) << "the level's effects are in the file";

  // Without its file the music is silent and everything else is as with music: the first second,
  // before the music starts, is the same sound in both.
  EXPECT_TRUE(std::equal(on.pcm.begin(), on.pcm.begin() + kRate * 2, missing.pcm.begin()));
  // Music switched off leaves the effects alone, sample for sample (after the opening jingle,
  // which the sound player plays only while music is on).
  const size_t afterJingle = kRate * 3 * 2;
  EXPECT_TRUE(std::equal(off.pcm.begin() + afterJingle, off.pcm.end(), missing.pcm.begin() + afterJingle))
      << "with music off the file holds only the effects";
  // From the end of its fade in, music fills every stretch where the effects are quiet.
  const size_t window = kRate / 10;
  int quiet = 0, heard = 0;
  for (size_t from = kRate * 2; from + window <= missing.pcm.size() / 2; from += window) {
    if (Rms(missing.pcm, from, window) > 1e-4) continue;
    ++quiet;
    if (Rms(on.pcm, from, window) > 0.02) ++heard;
  }
  EXPECT_GT(quiet, 20) << "the level has quiet stretches to listen in";
  EXPECT_EQ(heard, quiet) << "the music plays through every quiet stretch";
}

// The home screen with nobody playing: with music on the home track sounds all through it; with
// music switched off there is nothing to hear at all (not even the opening jingle, which plays
// only while music is on).
TEST(AudioOut, TheHomeScreenHasItsMusicOnlyWhileMusicIsOn) {
  testing_support::TempDir dir;
  engine::Log::Capture log;
  const Recording on = Record(testing_support::AssetsDir(), dir.path() / "on", false, true);
  const Recording off = Record(testing_support::AssetsDir(), dir.path() / "off", true, true);
  ASSERT_EQ(on.pcm.size(), static_cast<size_t>(kHomeFrames) * (kRate / 60) * 2);
  ASSERT_EQ(off.pcm.size(), on.pcm.size());
  const size_t window = kRate / 10;
  int silent = 0;
  for (size_t from = kRate * 6; from + window <= on.pcm.size() / 2; from += window)
    if (Rms(on.pcm, from, window) < 0.01) ++silent;
  EXPECT_EQ(silent, 0) << "the music plays through the home screen";
  EXPECT_TRUE(std::all_of(off.pcm.begin(), off.pcm.end(), [](int16_t v) { return v == 0; }))
      << "with music off the home screen is silent";
}
