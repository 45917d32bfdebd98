#include "app/App.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/log/Log.h"
#include "platform/render/Image.h"
#include "support/EngineFixture.h"

using lumora::App;
using lumora::CommandLine;
using testing_support::AssetsDir;
using testing_support::TempDir;

namespace {

struct Outcome {
  int code = 0;
  std::string out, err;
};

Outcome RunApp(CommandLine o) {
  engine::Log::SetConsole(false);
  std::ostringstream out, err;
  Outcome r;
  r.code = App::Run(o, lumora::ServicesOptions{}, std::chrono::steady_clock::now(), out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

CommandLine Headless(const TempDir& data, int frames) {
  CommandLine o;
  o.headless = true;
  o.frames = frames;
  o.assetsDir = AssetsDir();
  o.dataDir = data.path();
  return o;
}

}  // namespace

TEST(App, RunsTheDemoSceneHeadlessAndSavesTheLastFrame) {
  TempDir data;
  CommandLine o = Headless(data, 5);
  o.scene = "scenes/engine_demo";
  o.width = 270;
  o.height = 480;
  o.screenshot = data.path() / "last.png";
  const Outcome r = RunApp(o);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("[makeover] frames=5 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("first_frame_ms="), std::string::npos);
  EXPECT_NE(r.out.find("peak_rss_mb="), std::string::npos);
  std::string error;
  const auto shot = engine::Image::LoadPng(data.path() / "last.png", &error);
  ASSERT_TRUE(shot) << error;
  EXPECT_EQ(shot->width(), 270);
  EXPECT_EQ(shot->height(), 480);
}

TEST(App, ScenesAreFoundAsFilesOrUnderTheAssets) {
  const auto assets = AssetsDir();
  EXPECT_EQ(App::ResolveScene("scenes/sandbox/lines", assets), assets / "scenes/sandbox/lines.json");
  EXPECT_EQ(App::ResolveScene("scenes/sandbox/lines.json", assets), assets / "scenes/sandbox/lines.json");
  const auto file = (assets / "scenes/sandbox/sprites.json").string();
  EXPECT_EQ(App::ResolveScene(file, assets), file);
  EXPECT_TRUE(App::ResolveScene("scenes/nowhere", assets).empty());
  EXPECT_EQ(App::FindAssets("/nonexistent/bin").filename(), "assets");  // the working folder's
}

TEST(App, ABrokenSceneExitsWithTheLoadersMessage) {
  TempDir data;
  const auto scene = data.path() / "broken.json";
  std::ofstream(scene) << R"({"objects": [{"name": "A", "components": [{"type": "NoSuchComponent"}]}]})";
  CommandLine o = Headless(data, 1);
  o.scene = scene.string();
  const Outcome r = RunApp(o);
  EXPECT_EQ(r.code, CommandLine::kExitFailure);
  EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NoSuchComponent"), std::string::npos) << r.err;

  o.scene = "scenes/nowhere";
  const Outcome missing = RunApp(o);
  EXPECT_EQ(missing.code, CommandLine::kExitFailure);
  EXPECT_NE(missing.err.find("scene 'scenes/nowhere' not found"), std::string::npos) << missing.err;
}

TEST(App, AnAssetsFolderThatIsNotThereIsABadValue) {
  TempDir data;
  CommandLine o = Headless(data, 1);
  o.assetsDir = data.path() / "no-assets";
  const Outcome r = RunApp(o);
  EXPECT_EQ(r.code, CommandLine::kExitUsage);
  EXPECT_NE(r.err.find("bad --assets"), std::string::npos);
  EXPECT_NE(r.err.find("usage: makeover"), std::string::npos);
}
