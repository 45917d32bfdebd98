// The game played headless by the bot through pointer input: one stage given by name, or a
// whole game from the splash, level after level, with its progress saved and reported.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "data/SaveTool.h"
#include "platform/log/Log.h"
#include "platform/services/Services.h"
#include "support/EngineFixture.h"
#include "AppRun.h"

namespace {

namespace fs = std::filesystem;
using lumora::App;
using lumora::CommandLine;
using lumora::LevelOutcome;
using testing_support::TempDir;

using app_test::Outcome;

CommandLine Autoplay(const fs::path& data) {
  CommandLine o;
  o.headless = true;
  o.autoplay = true;
  o.assetsDir = testing_support::AssetsDir();
  o.dataDir = data;
  o.maxGameSeconds = 300;
  // LUMORA_LEVEL_SHOTS=DIR keeps pictures of every step (first playable frame, final phase) to look at.
  if (const char* shots = std::getenv("LUMORA_LEVEL_SHOTS")) o.screenshotDir = fs::path(shots);
  return o;
}

Outcome PlayGame(const CommandLine& o) { return app_test::RunApp(o); }

// Lines of a JSON-lines file of the data folder whose text holds every one of `parts`.
size_t CountLines(const fs::path& file, std::initializer_list<std::string> parts) {
  std::ifstream in(file);
  size_t n = 0;
  for (std::string line; std::getline(in, line);)
    n += std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return line.find(p) != std::string::npos; });
  return n;
}

// A stage and the steps the bot gets through: the makeover levels' six steps, the hint-and-drag
// levels' four counted items (one taken far away on Level_16, one only tapped and a decoy left
// alone on Level_35).
class ShippedLevel : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ShippedLevel, BotWinsItInsideTheGameAndReportsOneLine) {
  TempDir data;
  CommandLine o = Autoplay(data.path());
  const auto [number, steps] = GetParam();
  const std::string stage = "Level_" + std::to_string(number);
  o.level = stage;
  const Outcome r = PlayGame(o);
  EXPECT_EQ(r.code, 0) << r.err;
  std::cout << r.out;  // the figures, for whoever reads the test log
  const std::vector<std::string> lines = r.lines();
  ASSERT_EQ(lines.size(), 1u) << r.out;
  const std::string& line = lines.front();
  EXPECT_EQ(line.rfind("{\"event\":\"level\",\"stage\":\"" + stage + "\",\"level\":" + std::to_string(number) +
                           ",\"result\":\"won\",\"frames\":",
                       0),
            0u)
      << line;
  EXPECT_NE(line.find("\"steps\":" + std::to_string(steps) + ","), std::string::npos) << line;
  EXPECT_NE(line.find(",\"wall_seconds\":"), std::string::npos) << line;
  EXPECT_NE(line.find(",\"peak_rss_mb\":"), std::string::npos) << line;
  EXPECT_EQ(line.find("frame_ms"), std::string::npos) << "frames are timed only when every one is drawn";
  ASSERT_EQ(r.levels.size(), 1u);
  EXPECT_GT(r.levels[0].wallSeconds, 0);
  EXPECT_GT(r.levels[0].peakRssMb, 1);
  EXPECT_TRUE(fs::exists(data.path() / "GameData.gd")) << "the win was saved";
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel,
                         testing::Values(std::pair{1, 6}, std::pair{2, 6}, std::pair{3, 6}, std::pair{8, 4},
                                         std::pair{16, 4}, std::pair{27, 4}, std::pair{35, 4}));

// Every level on a tablet (3:4), the design's phone (9:16) and a tall phone (9:21): at each
// step's first playable frame its tool and every zone are in view, clear of the HUD's bars.
class EveryLevelOnScreen : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EveryLevelOnScreen, ToolsAndZonesOfEveryStepAreInView) {
  TempDir data;
  CommandLine o = Autoplay(data.path());
  o.width = GetParam().first;
  o.height = GetParam().second;
  o.levels = 40;
  const Outcome r = PlayGame(o);
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.levels.size(), 40u) << r.out;
  for (const LevelOutcome& level : r.levels) {
    EXPECT_EQ(level.result, "won") << level.stage;
    EXPECT_EQ(level.offscreenSteps, 0) << level.stage << "\n" << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Proportions, EveryLevelOnScreen,
                         testing::Values(std::pair{720, 960}, std::pair{540, 960}, std::pair{450, 1050}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& param) {
                           return std::to_string(param.param.first) + "x" + std::to_string(param.param.second);
                         });

TEST(GameRun, ALevelNotWonInTimeIsStuckAndExitsOne) {
  TempDir data;
  CommandLine o = Autoplay(data.path());
  o.level = "Level_1";
  o.maxGameSeconds = 3;  // a level takes far longer
  const Outcome r = PlayGame(o);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("\"result\":\"stuck\""), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Level_1 stuck at step "), std::string::npos) << r.err;
}

// --draw: every frame drawn as the window draws it, and the line says how long frames took.
TEST(GameRun, DrawnLevelsReportTheirFrameTimes) {
  TempDir data;
  CommandLine o = Autoplay(data.path());
  o.level = "Level_1";
  o.drawEveryFrame = true;
  o.maxGameSeconds = 4;  // enough frames to time; the level is not finished
  const Outcome r = PlayGame(o);
  ASSERT_EQ(r.levels.size(), 1u) << r.out;
  const std::string line = r.lines().front();
  EXPECT_NE(line.find(",\"frame_ms_p50\":"), std::string::npos) << line;
  EXPECT_NE(line.find(",\"frame_ms_p99\":"), std::string::npos) << line;
  EXPECT_LT(line.find("frame_ms_p99"), line.find("wall_seconds")) << line;
  EXPECT_GT(r.levels[0].frameMsP50, 0);
  EXPECT_GE(r.levels[0].frameMsP99, r.levels[0].frameMsP50);
}

TEST(GameRun, AStageTheCatalogueDoesNotHaveExitsOneNamingIt) {
  TempDir data;
  CommandLine o = Autoplay(data.path());
  o.level = "Level_404";
  const Outcome r = PlayGame(o);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no stage 'Level_404' in the stage catalogue"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
}

TEST(GameRun, AWholeGameGoesOnFromTheLastWonStageAndReportsEachFirstWinOnce) {
  TempDir data;
  CommandLine o = Autoplay(data.path());
  o.levels = 2;
  Outcome r = PlayGame(o);
  ASSERT_EQ(r.code, 0) << r.err << r.out;
  std::cout << r.out;
  std::vector<std::string> lines = r.lines();
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_NE(lines[0].find("\"stage\":\"Level_1\",\"level\":1,\"result\":\"won\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"stage\":\"Level_2\",\"level\":2,\"result\":\"won\""), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].rfind("{\"event\":\"game\",\"levels_won\":2,\"levels\":2,\"game_seconds\":", 0), 0u) << lines[2];

  // The next run starts after the last stage won (the saved GameData.gd).
  o.levels = 1;
  r = PlayGame(o);
  ASSERT_EQ(r.code, 0) << r.err << r.out;
  lines = r.lines();
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_NE(lines[0].find("\"stage\":\"Level_3\",\"level\":3,\"result\":\"won\""), std::string::npos) << lines[0];

  // A replayed win (the first stage again, by name) is counted but not reported.
  o.level = "Level_1";
  ASSERT_EQ(PlayGame(o).code, 0);

  const fs::path analytics = data.path() / engine::Services::kAnalyticsFile;
  const fs::path attribution = data.path() / engine::Services::kAttributionFile;
  for (const char* level : {"\"1\"", "\"2\"", "\"3\""}) {
    EXPECT_EQ(CountLines(analytics, {"level_pass", level}), 1u) << level;
    EXPECT_EQ(CountLines(attribution, {"af_level_achieved", level}), 1u) << level;
  }
  EXPECT_EQ(CountLines(analytics, {"level_start", "\"1\""}), 2u) << "the replay started level 1 again";
  EXPECT_EQ(CountLines(analytics, {"level_start"}), 4u);

  std::ostringstream dump, dumpErr;
  EXPECT_EQ(lumora::RunSaveTool({"save", "dump", (data.path() / "GameData.gd").string()}, dump, dumpErr), 0)
      << dumpErr.str();
  EXPECT_NE(dump.str().find("Level_4"), std::string::npos) << "the fourth stage is unlocked: " << dump.str();
}

}  // namespace

namespace {

// The bot answers Level_4's item choice with a badged item (its video pays, then it confirms)
// and takes the optional step on some seeds and leaves it on others.
TEST(GameRun, TheBotPaysForABadgedItemAndTakesTheOptionalStepBySeed) {
  std::map<uint64_t, size_t> videos;  // seed -> rewarded videos that paid
  for (const uint64_t seed : {1u, 2u}) {
    TempDir data;
    CommandLine o = Autoplay(data.path());
    o.level = "Level_4";
    lumora::ServicesOptions services;
    services.seed = seed;
    engine::Log::SetConsole(false);
    std::ostringstream out, err;
    std::vector<LevelOutcome> levels;
    ASSERT_EQ(App::Run(o, services, std::chrono::steady_clock::now(), out, err, &levels), 0) << err.str();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].result, "won");
    videos[seed] = CountLines(data.path() / engine::Services::kAnalyticsFile, {"ads_reward_show"});
  }
  EXPECT_EQ(videos[1], 1u) << "the badged lipstick, paid with one video; the optional step left";
  EXPECT_EQ(videos[2], 2u) << "and on this seed the optional step is unlocked with a second one";
}

}  // namespace
