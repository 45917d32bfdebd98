// The shipped levels, played headless by the bot through injected pointer input only.
#include "app/LevelRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Drives lumora::RunLevel from start to finish and judges it by its return code, the
// LevelRunResult it fills and the text it writes to two string streams. Headless builds the
// options the tests share, and each test points out and err at its own streams before the call. A
// won level must return 0 with a result line on out; one that runs out of game time or cannot be
// found must return 1 and say why on err.
fs::path Assets() { return fs::path(LUMORA_SOURCE_DIR) / "assets"; }

lumora::LevelRunOptions Headless(const std::string& level) {
  lumora::LevelRunOptions o;
  o.level = level;
  o.assetsDir = Assets();
  // The level name is part of the path, so runs of different levels do not share saved data.
  o.dataDir = fs::temp_directory_path() / ("lumora-levelrun-test-" + level);
  o.headless = true;
  o.autoplay = true;
  o.maxGameSeconds = 300;
  // LUMORA_LEVEL_SHOTS=DIR keeps a picture of every step's final phase, to look at the levels.
  if (const char* shots = std::getenv("LUMORA_LEVEL_SHOTS")) o.screenshotDir = fs::path(shots);
  return o;
}

class ShippedLevel : public testing::TestWithParam<std::string> {};

TEST_P(ShippedLevel, BotWinsHeadlessAndReportsOneLine) {
  std::ostringstream out, err;
  lumora::LevelRunOptions o = Headless(GetParam());
  o.out = &out;
  o.err = &err;
  lumora::LevelRunResult r;
  const int code = lumora::RunLevel(o, r);
  EXPECT_EQ(code, 0) << err.str();
  EXPECT_TRUE(r.won);
  EXPECT_EQ(r.steps, 6);
  const std::string line = out.str();
  std::cout << line;  // the figures, for whoever reads the test log
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(line.rfind("{\"event\":\"level\",\"stage\":\"" + GetParam() + "\",\"result\":\"won\",\"frames\":", 0), 0u)
      << line;
  // The comma closes the number; without it a count such as 60 would match too.
  EXPECT_NE(line.find("\"steps\":6,"), std::string::npos) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, testing::Values("Level_1", "Level_2", "Level_3"));

}  // namespace

namespace {

TEST(LevelRun, LevelNotDoneInTimeIsStuckAndExitsOne) {
  std::ostringstream out, err;
  lumora::LevelRunOptions o = Headless("Level_1");
  o.maxGameSeconds = 3;  // a level takes far longer
  o.out = &out;
  o.err = &err;
  lumora::LevelRunResult r;
  EXPECT_EQ(lumora::RunLevel(o, r), 1);
  EXPECT_FALSE(r.won);
  EXPECT_NE(out.str().find("\"result\":\"stuck\""), std::string::npos) << out.str();
  EXPECT_NE(err.str().find("Level_1 stuck at step "), std::string::npos) << err.str();
}

TEST(LevelRun, UnknownLevelExitsOneNamingIt) {
  std::ostringstream out, err;
  lumora::LevelRunOptions o = Headless("Level_404");
  o.out = &out;
  o.err = &err;
  EXPECT_EQ(lumora::RunLevel(o), 1);
  EXPECT_NE(err.str().find("levels/Level_404"), std::string::npos) << err.str();
  // Unlike a stuck level, an unknown one leaves no result line at all.
  EXPECT_TRUE(out.str().empty());
}

}  // namespace
