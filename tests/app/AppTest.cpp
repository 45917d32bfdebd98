/*
 * Runs the program in process through RunApp and judges it by its exit code, its printed text and
 * the files it leaves behind. Headless() fills in the common options, and a test sets what it is
 * about before running. Two runs share stored state when they are given the same TempDir, which
 * the language test does on purpose. The scene lookup test starts no run and calls App's path
 * functions directly.
 */
#include "app/App.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

// The frame count bounds the run; scene, size and screenshot keep CommandLine's defaults until a
// test sets them.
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
  // Taken just before and after the run on the same clock, so the printed first-frame moment has
  // to lie between the two.
  const auto before = std::chrono::steady_clock::now();
  const Outcome r = RunApp(o);
  const auto after = std::chrono::steady_clock::now();
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("[makeover] frames=5 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("first_frame_ms="), std::string::npos);
  EXPECT_NE(r.out.find("peak_rss_mb="), std::string::npos);
  // The first frame's moment on the monotonic clock, which a starting program reads too.
  const size_t at = r.out.find("first_frame_at_ns=");
  // This must stop the test: npos + 18 wraps round to 17, and the number would be read from
  // unrelated text.
  ASSERT_NE(at, std::string::npos) << r.out;
  // 18 is the length of "first_frame_at_ns="; stoll then reads the digits and stops at the first
  // character that is no digit.
  const long long firstAt = std::stoll(r.out.substr(at + 18));
  EXPECT_GE(firstAt, std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count());
  EXPECT_LE(firstAt, std::chrono::duration_cast<std::chrono::nanoseconds>(after.time_since_epoch()).count());
  std::string error;
  const auto shot = engine::Image::LoadPng(data.path() / "last.png", &error);
  ASSERT_TRUE(shot) << error;
  EXPECT_EQ(shot->width(), 270);
  EXPECT_EQ(shot->height(), 480);
}

TEST(App, ScenesAreFoundAsFilesOrUnderTheAssets) {
  const auto assets = AssetsDir();
  // The name may come with or without ".json"; both forms give the same file under the assets.
  EXPECT_EQ(App::ResolveScene("scenes/sandbox/lines", assets), assets / "scenes/sandbox/lines.json");
  EXPECT_EQ(App::ResolveScene("scenes/sandbox/lines.json", assets), assets / "scenes/sandbox/lines.json");
  const auto file = (assets / "scenes/sandbox/sprites.json").string();
  EXPECT_EQ(App::ResolveScene(file, assets), file);
  // A scene that is not found comes back as an empty path, not as an exception.
  EXPECT_TRUE(App::ResolveScene("scenes/nowhere", assets).empty());
  EXPECT_EQ(App::FindAssets("/nonexistent/bin").filename(), "assets");  // the working folder's
}

TEST(App, ABrokenSceneExitsWithTheLoadersMessage) {
  TempDir data;
  const auto scene = data.path() / "broken.json";
  // The unnamed stream closes at the end of the statement, so the text is in the file before
  // RunApp reads it. Opening the same path again below replaces the whole content.
  std::ofstream(scene) << R"({"objects": [{"name": "A", "components": [{"type": "NoSuchComponent"}]}]})";
  CommandLine o = Headless(data, 1);
  o.scene = scene.string();
  const Outcome r = RunApp(o);
  EXPECT_EQ(r.code, CommandLine::kExitFailure);
  EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NoSuchComponent"), std::string::npos) << r.err;

  // A number too large for a double ends in the same one message, not in std::terminate.
  std::ofstream(scene) << R"({"objects": [{"name": "A", "transform": {"position": [1e400, 0]}}]})";
  const Outcome overflow = RunApp(o);
  EXPECT_EQ(overflow.code, CommandLine::kExitFailure);
  EXPECT_NE(overflow.err.find("broken.json: line 1, column"), std::string::npos) << overflow.err;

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
  // A bad option value ends with the usage code and the usage text, while a scene that cannot be
  // found or loaded ends with kExitFailure.
  EXPECT_EQ(r.code, CommandLine::kExitUsage);
  EXPECT_NE(r.err.find("bad --assets"), std::string::npos);
  EXPECT_NE(r.err.find("usage: makeover"), std::string::npos);
}

// The game takes the desktop's language on its first start and keeps it: LANG=de_DE.UTF-8 on a
// fresh data folder starts in German and stores it; a later start under LANG=fr_FR.UTF-8 stays
// German; a fresh start under pt_BR is English.
TEST(App, TheFirstStartTakesTheDesktopsLanguageAndLaterStartsKeepIt) {
  struct Env {
    std::string name;
    std::optional<std::string> saved;
  };
  // The old values are copied into strings, because a pointer from getenv may no longer hold after
  // setenv or unsetenv. An empty optional means the variable was not set.
  std::vector<Env> env = {{"LANGUAGE", {}}, {"LC_ALL", {}}, {"LANG", {}}};
  for (Env& e : env)
    if (const char* v = std::getenv(e.name.c_str())) e.saved = v;
  // By the usual locale rules these two outrank LANG, so they are removed to let the value set
  // below decide.
  unsetenv("LANGUAGE");
  unsetenv("LC_ALL");
  const auto start = [](const TempDir& data, const char* lang) {
    setenv("LANG", lang, 1);
    const Outcome r = RunApp(Headless(data, 2));
    EXPECT_EQ(r.code, 0) << r.err;
    std::ifstream in(data.path() / "prefs.json");
    const std::string prefs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = prefs.find("\"CurrentLanguage\": \"");
    // 20 is the length of the searched text up to the value's opening quote. With a match at 10
    // the value starts at 30; a closing quote at 36 gives 36 - 10 - 20 = 6 characters, "German".
    return at == std::string::npos ? std::string("<none>") : prefs.substr(at + 20, prefs.find('"', at + 20) - at - 20);
  };
  TempDir data, other;
  EXPECT_EQ(start(data, "de_DE.UTF-8"), "German");
  EXPECT_EQ(start(data, "fr_FR.UTF-8"), "German");
  EXPECT_EQ(start(other, "pt_BR.UTF-8"), "English");
  // The checks above are EXPECTs, so a failed one still reaches this loop and later tests get
  // their environment back. A variable that was not set is removed again, not left as an empty
  // text.
  for (const Env& e : env) {
    if (e.saved) {
      setenv(e.name.c_str(), e.saved->c_str(), 1);
    } else {
      unsetenv(e.name.c_str());
    }
  }
}
