// The generated stage templates (tools/make_levels.py expands tools/levels/levels.txt into
// assets/levels/Level_N.json and assets/addressables.json, tools/make_drag_levels.py the
// hint-and-drag levels of tools/levels/drag_levels.txt) and characters (tools/make_characters.py
// derives assets/skeletons/<name>.json from girl.json): the sources reproduce the committed
// files, and a broken source is refused with its file and line and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/Command.h"
#include "support/EngineFixture.h"

namespace fs = std::filesystem;
using testing_support::CommandResult;
using testing_support::Quoted;
using testing_support::RunCommand;

namespace {

fs::path LevelsTool(const char* name = "make_levels.py") { return testing_support::SourceDir() / "tools" / name; }

using testing_support::HavePython;

}  // namespace

TEST(LevelsTest, SourceReproducesTheCommittedTemplates) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  for (const char* tool : {"make_levels.py", "make_drag_levels.py", "make_characters.py"}) {
    const CommandResult run = RunCommand("python3 " + Quoted(LevelsTool(tool).string()) + " --check");
    EXPECT_EQ(run.status, 0) << tool << ": " << run.output;
  }
}

TEST(LevelsTest, AnUnknownPartIsRefusedWithItsLine) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  const testing_support::TempDir dir;
  const fs::path source = dir.path() / "levels.txt";
  std::ofstream(source) << "# a level line and a broken one\nLevel_5 girl foam shower | fine\n"
                        << "Level_6 girl foam sparkle_dust | broken\n";
  const CommandResult run =
      RunCommand("python3 " + Quoted(LevelsTool().string()) + " --source " + Quoted(source.string()) + " --check");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("levels.txt:3"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("sparkle_dust"), std::string::npos) << run.output;
}

// Items that wait for each other would make a level no one can win.
TEST(LevelsTest, HintAndDragItemsThatWaitForEachOtherAreRefusedWithTheLevelsLine) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  const testing_support::TempDir dir;
  const fs::path source = dir.path() / "drag_levels.txt";
  std::ofstream(source) << "# three items, two of them waiting for each other\n"
                        << "level Level_8 girl | a story\n"
                        << "  item Hat props/party_hat 0.5 crown after=Glasses\n"
                        << "  item Glasses props/sunglasses 0.4 eyes after=Hat\n"
                        << "  item Nose props/clown_nose 1.3 nose\n";
  const CommandResult run = RunCommand("python3 " + Quoted(LevelsTool("make_drag_levels.py").string()) + " --source " +
                                       Quoted(source.string()) + " --check");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("drag_levels.txt:2: Level_8: the items Hat, Glasses wait for each other"), std::string::npos)
      << run.output;
}
