/*
 * Feeds argument lists to CommandLine::Parse and checks the options it fills in, the defaults it
 * leaves and the error text it gives for a refused line. Each call returns its own result, holding
 * ok(), the error and the options, so no test depends on another. Good lines are checked field by
 * field, while bad ones sit in a table of arguments and expected message that a single loop runs
 * through.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lumora::CommandLine;

TEST(CommandLine, ReadsEveryFlagInBothForms) {
  const auto r = CommandLine::Parse({"--scene", "scenes/sandbox/lines", "--data-dir=/tmp/d", "--assets", "a",
                                     "--size", "720x1280", "--headless", "--frames=600", "--screenshot", "shot.png"});
  // ASSERT ends the test here on a refused line, before the optional fields below are
  // dereferenced.
  ASSERT_TRUE(r.ok()) << r.error;
  const CommandLine& o = r.options;
  EXPECT_EQ(o.scene, "scenes/sandbox/lines");
  EXPECT_EQ(*o.dataDir, "/tmp/d");
  EXPECT_EQ(*o.assetsDir, "a");
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1280);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(*o.frames, 600);
  EXPECT_EQ(*o.screenshot, "shot.png");
  EXPECT_FALSE(o.help);
}

TEST(CommandLine, DefaultsAreTheWindowOnTheDefaultScene) {
  const auto r = CommandLine::Parse(std::vector<std::string>{});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.options.scene.empty());
  EXPECT_EQ(r.options.width, 540);
  EXPECT_EQ(r.options.height, 960);
  EXPECT_FALSE(r.options.headless);
  EXPECT_FALSE(r.options.frames);
  EXPECT_FALSE(r.options.dataDir);
  EXPECT_TRUE(CommandLine::Parse({"--help"}).options.help);
  EXPECT_TRUE(CommandLine::Parse({"-h"}).options.help);
  const auto game = CommandLine::Parse({"--headless", "--autoplay", "--levels=5"});
  ASSERT_TRUE(game.ok()) << game.error;
  EXPECT_EQ(game.options.levels, 5);
  // With no --levels the count is 3, but only --autoplay gives it a use: the table of bad lines
  // has --levels alone refused.
  EXPECT_EQ(CommandLine::Parse({"--autoplay"}).options.levels, 3) << "a whole game of three levels by default";
}

TEST(CommandLine, BadLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The text in `says` need only occur somewhere in the error, so "bad --size '540'" also pins the
  // quoted value and a bare "bad --size" does not. The last rows are well formed option by option
  // and are refused for their combination.
  const Case cases[] = {
      {{"--fullscreen"}, "unknown option '--fullscreen'"},
      {{"level1"}, "unexpected argument 'level1'"},
      {{"--scene"}, "'--scene' needs a value"},
      {{"--scene="}, "'--scene' needs a value"},
      {{"--headless=yes"}, "'--headless' takes no value"},
      {{"--size", "540"}, "bad --size '540'"},
      {{"--size", "540x"}, "bad --size"},
      {{"--size", "0x960"}, "bad --size"},
      {{"--size", "540x960x2"}, "bad --size"},
      {{"--size", "99999x960"}, "bad --size"},
      {{"--frames", "0"}, "bad --frames '0'"},
      {{"--frames", "-5"}, "bad --frames"},
      {{"--frames", "ten"}, "bad --frames 'ten'"},
      {{"--frames", "12abc"}, "bad --frames"},
      {{"--autoplay", "--levels", "0"}, "bad --levels '0'"},
      {{"--levels", "3"}, "--levels goes with --autoplay and without --level"},
      {{"--autoplay", "--level", "Level_1", "--levels", "3"}, "--levels goes with --autoplay and without --level"},
      {{"--autoplay", "--scene", "scenes/main"}, "cannot be used with --scene"},
      {{"--level", "Level_1", "--scene", "scenes/main"}, "cannot be used with --scene"},
  };
  for (const Case& c : cases) {
    const auto r = CommandLine::Parse(c.args);
    // Every row needs at least one argument, since args[0] labels the failure.
    EXPECT_FALSE(r.ok()) << c.args[0];
    EXPECT_NE(r.error.find(c.says), std::string::npos) << "got: " << r.error;
  }
  EXPECT_NE(CommandLine::Usage().find("--screenshot FILE"), std::string::npos);
}

TEST(CommandLine, DrawIsAHeadlessSwitch) {
  const auto r = CommandLine::Parse({"--headless", "--autoplay", "--draw", "--level", "Level_2"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.options.drawEveryFrame, true);
  EXPECT_FALSE(CommandLine::Parse({"--headless", "--level", "Level_2"}).options.drawEveryFrame);
  EXPECT_FALSE(CommandLine::Parse({"--headless", "--draw=yes"}).ok());
  // The flag accepted above is refused once --headless is gone, so the error is about the pairing
  // and not about --draw itself.
  const auto window = CommandLine::Parse({"--level", "Level_1", "--draw"});
  EXPECT_NE(window.error.find("--draw needs --headless"), std::string::npos) << window.error;
}
