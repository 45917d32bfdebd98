// label: external (runs the sound generator on python3 and oggenc)
// The committed clips under assets/Sounds and the generator that makes them
// (tools/make_sounds.py from tools/sounds/*.txt): the recipes reproduce the committed bytes, and a
// clip that is missing or differs is named by --check, which writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Command.h"
#include "support/EngineFixture.h"

namespace fs = std::filesystem;
using testing_support::CommandResult;
using testing_support::Quoted;
using testing_support::RunCommand;

namespace {

std::string SoundsTool() { return Quoted((testing_support::SourceDir() / "tools" / "make_sounds.py").string()); }

}  // namespace

TEST(SoundsTest, RecipesReproduceTheCommittedClips) {
  if (!testing_support::HaveOggTools()) GTEST_SKIP() << "python3 or oggenc (vorbis-tools) is not installed";
  const CommandResult run = RunCommand("python3 " + SoundsTool() + " --check");
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(SoundsTest, CheckNamesAMissingClipAndWritesNothing) {
  if (!testing_support::HaveOggTools()) GTEST_SKIP() << "python3 or oggenc (vorbis-tools) is not installed";
  const testing_support::TempDir dir;
  const CommandResult run =
      RunCommand("python3 " + SoundsTool() + " lv8_intro --check --out " + Quoted(dir.path().string()));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("Sounds/GamePlay/lv8_intro.ogg differs from what tools/sounds/voices.txt:"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::is_empty(dir.path())) << "--check writes nothing";
}
