// Recorded play: a run of the bot is recorded, the recording replays headless to the same
// state (the same result line and the same final pixels), and a recording that does not fit
// stops with one message naming its line.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <fstream>
#include <sstream>

#include "app/App.h"
#include "platform/log/Log.h"
#include "platform/render/Image.h"
#include "support/EngineFixture.h"
#include "AppRun.h"

using lumora::App;
using lumora::CommandLine;
using testing_support::AssetsDir;
using testing_support::TempDir;

namespace {

using app_test::Outcome;
using app_test::RunApp;

CommandLine ReplayRun(const TempDir& data) {
  CommandLine o;
  o.headless = true;
  o.assetsDir = AssetsDir();
  o.dataDir = data.path() / "data";
  return o;
}

// The level line without what the machine measured (frame and wall times, memory), which no
// replay repeats.
std::string PlayedPart(const std::string& line) {
  return line.substr(0, std::min(line.find(",\"frame_ms_p50\""), line.find(",\"wall_seconds\"")));
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Replay, TheBotsLevelReplaysToTheSameLineAndPixels) {
  TempDir dir;
  CommandLine played = ReplayRun(dir);
  played.level = "Level_1";
  played.autoplay = true;
  played.record = dir.path() / "level1.jsonl";
  played.screenshot = dir.path() / "played.png";
  lumora::ServicesOptions seeded;
  seeded.seed = 99;
  const Outcome first = RunApp(played, seeded);
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_NE(first.out.find("\"result\":\"won\""), std::string::npos) << first.out;

  CommandLine replayed = ReplayRun(dir);
  replayed.replay = played.record;
  replayed.screenshot = dir.path() / "replayed.png";
  const Outcome second = RunApp(replayed);
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(PlayedPart(second.out), PlayedPart(first.out));  // the same level, frames, game time and steps

  std::string error;
  const auto a = engine::Image::LoadPng(dir.path() / "played.png", &error);
  const auto b = engine::Image::LoadPng(dir.path() / "replayed.png", &error);
  ASSERT_TRUE(a && b) << error;
  EXPECT_EQ(a->width(), b->width());
  EXPECT_TRUE(a->pixels() == b->pixels()) << "the replay's last frame differs from the run it recorded";

  // One line per engine frame after the header, which names what was played.
  const std::vector<std::string> lines = Lines(*played.record);
  ASSERT_GT(lines.size(), 100u);
  EXPECT_NE(lines[0].find("\"level\":\"Level_1\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"seed\":99"), std::string::npos) << lines[0];
  EXPECT_NE(first.out.find("\"frames\":" + std::to_string(lines.size() - 1) + ","), std::string::npos) << first.out;
}

TEST(Replay, ARecordingThatDoesNotFitStopsWithOneMessageNamingTheLine) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "short.jsonl";
  std::ofstream(file) << "{\"recording\":\"lumora-input\",\"version\":1,\"level\":\"Level_1\",\"scene\":\"\","
                         "\"seed\":null,\"width\":540,\"height\":960}\n"
                      << "{\"dt\":0.016}\n{\"dt\":0.016,\"in\":[[\"md\",1]]}\n{\"dt\":0.016}\n";

  CommandLine other = ReplayRun(dir);
  other.replay = file;
  other.level = "Level_2";
  Outcome r = RunApp(other);
  EXPECT_EQ(r.code, CommandLine::kExitFailure);
  EXPECT_NE(r.err.find(file.string() + ":1: the recording is of level 'Level_1', not of level 'Level_2'"),
            std::string::npos)
      << r.err;

  CommandLine damaged = ReplayRun(dir);
  damaged.replay = file;
  r = RunApp(damaged);
  EXPECT_EQ(r.code, CommandLine::kExitFailure);
  EXPECT_NE(r.err.find("replay stopped: " + file.string() + ":3: event \"md\" needs 2 values"), std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.out.find("\"frames\":1,"), std::string::npos) << r.out;  // it played up to the damage
}

}  // namespace
