// The committed music under assets/tracks and the generator that makes it (tools/make_music.py):
// the scores reproduce the committed bytes, every track decodes, loops without a seam and is
// neither silent nor clipped, and a broken score names its file and line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/VorbisDecoder.h"
#include "platform/storage/Resources.h"
#include "support/Command.h"
#include "support/AudioDecode.h"
#include "support/EngineFixture.h"

namespace fs = std::filesystem;
using engine::AudioClip;

namespace {

fs::path MusicTool() { return testing_support::SourceDir() / "tools" / "make_music.py"; }

using testing_support::CommandResult;
using testing_support::Quoted;
using testing_support::RunCommand;

using testing_support::DecodeWhole;

class MusicTest : public testing_support::EngineTest {};

}  // namespace

TEST_F(MusicTest, ScoresReproduceTheCommittedTracks) {
  if (!testing_support::HaveOggTools()) GTEST_SKIP() << "python3 or oggenc (vorbis-tools) is not installed";
  const CommandResult run = RunCommand("python3 " + Quoted(MusicTool().string()) + " --check");
  EXPECT_EQ(run.status, 0) << run.output;
}

// Both tracks the game names exist, are real music (loud enough, never clipped), and their
// last frame runs into their first as smoothly as any two neighbours inside the track do.
TEST_F(MusicTest, EveryTrackDecodesAndLoopsWithoutASeam) {
  for (const char* name : {"tracks/home", "tracks/play"}) {
    auto clip = engine::Resources::Load<AudioClip>(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_TRUE(clip->isStreamed()) << name;
    EXPECT_GT(clip->length(), 20.0f) << name;
    const auto pcm = DecodeWhole(*clip);
    ASSERT_EQ(pcm.size(), static_cast<size_t>(clip->samples()) * 2) << name;
    double sum = 0;
    float peak = 0;
    double stepSum = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
      sum += static_cast<double>(pcm[i]) * pcm[i];
      peak = std::max(peak, std::abs(pcm[i]));
      if (i >= 2) stepSum += std::abs(pcm[i] - pcm[i - 2]);
    }
    const double rms = std::sqrt(sum / static_cast<double>(pcm.size()));
    EXPECT_GT(rms, 0.05) << name << " is too quiet";
    EXPECT_LT(peak, 0.99f) << name << " clips";
    const double meanStep = stepSum / static_cast<double>(pcm.size() - 2);
    const size_t n = pcm.size();
    for (int c = 0; c < 2; ++c)
      EXPECT_LT(std::abs(pcm[static_cast<size_t>(c)] - pcm[n - 2 + static_cast<size_t>(c)]), 8 * meanStep)
          << name << " jumps where it loops (channel " << c << ")";
  }
}

TEST(MusicTool, BrokenScoresNameTheFileAndLine) {
  if (!testing_support::HaveOggTools()) GTEST_SKIP() << "python3 or oggenc (vorbis-tools) is not installed";
  testing_support::TempDir dir;
  struct Case {
    const char* score;
    const char* message;
  };
  const Case cases[] = {
      {"track t/a\n  voice v sine\n  play v \"C4 Q9\"\n", "bad.txt:3: bad note 'Q9'"},
      {"track t/a\n  voice v wobble\n", "bad.txt:2: unknown wave 'wobble'"},
      {"track t/a\n  voice v sine\n  play w \"C4\"\n", "bad.txt:3: unknown voice 'w'"},
      {"track t/a\n  bars 1\n  voice v sine\n  play v \"C4:5\"\n", "past the loop's 4 beats"},
      {"track t/a\n  voice v sine\n  chords v \"Cdim:4\"\n", "bad.txt:3: bad chord 'Cdim'"},
      {"voice v sine\n", "bad.txt:1: 'voice' before the first 'track'"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir.path() / "bad.txt") << c.score;
    const CommandResult run = RunCommand("python3 " + Quoted(MusicTool().string()) + " --scores " +
                                         Quoted(dir.path().string()) + " --out " + Quoted(dir.path().string()));
    EXPECT_NE(run.status, 0) << c.score;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << "expected '" << c.message << "' in:\n" << run.output;
    EXPECT_FALSE(fs::exists(dir.path() / "t" / "a.ogg"));
  }
}
