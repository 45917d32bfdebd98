// The real window under a real X server: Xvfb on a free display, the `makeover` program on the
// demo scene, and xdotool pressing, dragging and releasing the demo tool with real X events.
// The program reports the drop on its log; SIGTERM closes it the way a closed window does
// (SDL turns it into a quit), and it saves a screenshot of its last frame. The session is
// recorded, and the recording replayed headless drops the tool at the same point. Skipped when
// Xvfb or xdotool is not installed; every wait is bounded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/Image.h"
#include "support/EngineFixture.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// Starts a program with extra environment entries; its output goes to `log`.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const fs::path& log) {
  // The extra entries replace inherited ones of the same name; DISPLAY is never inherited.
  auto overridden = [&](const std::string& entry) {
    const std::string key = entry.substr(0, entry.find('=') + 1);
    if (key == "DISPLAY=") return true;
    for (const auto& e : extraEnv)
      if (e.rfind(key, 0) == 0) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.push_back(*e);
  for (const auto& e : extraEnv) env.push_back(e);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits up to `limit` for the process to end; its exit code, or -1 if it is still running.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (WaitFor(pid, std::chrono::seconds(3)) < 0) {
    ::kill(pid, SIGKILL);
    WaitFor(pid, std::chrono::seconds(3));
  }
  pid = -1;
}

bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs xdotool (bounded); its output.
std::string Xdo(const std::string& xdotool, const std::string& display, const std::vector<std::string>& args,
                const fs::path& scratch) {
  std::vector<std::string> all{xdotool};
  all.insert(all.end(), args.begin(), args.end());
  const fs::path out = scratch / "xdotool.out";
  pid_t pid = Spawn(all, {"DISPLAY=" + display}, out);
  if (pid <= 0) return {};
  if (WaitFor(pid, std::chrono::seconds(10)) < 0) Stop(pid);
  return ReadFile(out);
}

class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Stop(game_);
    Stop(xvfb_);
  }
  // Xvfb on a display number nobody uses; false to skip. Another test run may pick the same
  // free number at the same moment: the display is ours only once its lock file names our
  // server, otherwise the next number is tried.
  bool StartDisplay() {
    xvfb_path_ = FindOnPath("Xvfb");
    xdotool_ = FindOnPath("xdotool");
    if (xvfb_path_.empty() || xdotool_.empty()) return false;
    std::error_code ec;
    program_ = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "src/app/makeover";
    EXPECT_TRUE(fs::exists(program_)) << program_ << " is not built";
    for (int n = 73; n < 200; ++n) {
      const fs::path lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (fs::exists(lock) || fs::exists(socket)) continue;
      display_ = ":" + std::to_string(n);
      xvfb_ = Spawn({xvfb_path_, display_, "-screen", "0", "800x1100x24", "-nolisten", "tcp"}, {}, dir_.path() / "xvfb.log");
      if (xvfb_ <= 0) break;
      bool exited = false;
      const auto ours = [&] {
        const std::string text = ReadFile(lock);
        const auto digits = text.find_first_of("0123456789");
        return fs::exists(socket) && digits != std::string::npos && std::stol(text.substr(digits)) == xvfb_;
      };
      PollUntil(
          [&] {
            int status = 0;
            exited = ::waitpid(xvfb_, &status, WNOHANG) == xvfb_;
            return exited || ours();
          },
          std::chrono::seconds(10));
      if (!exited && ours()) return true;
      if (exited) xvfb_ = -1;
      else Stop(xvfb_);  // never came up: another number
    }
    ADD_FAILURE() << "Xvfb did not start on any free display: " << ReadFile(dir_.path() / "xvfb.log");
    return true;
  }
  // Starts the program in the window with `args`; its output goes to `log`.
  void StartGame(const std::vector<std::string>& args, const fs::path& log) {
    std::vector<std::string> all{program_.string()};
    all.insert(all.end(), args.begin(), args.end());
    // The system's GL and X libraries keep memory until exit; in a sanitizer build that is
    // not this program's leak. Under Xvfb GL is Mesa's software renderer, which would start a
    // drawing thread per core for a window this small: it draws on the game's own thread
    // (half the test's CPU time, and nothing else running beside the game's frames).
    game_ = Spawn(all, {"DISPLAY=" + display_, "ASAN_OPTIONS=detect_leaks=0", "LP_NUM_THREADS=0"}, log);
    ASSERT_GT(game_, 0);
  }
  // Starts the whole game (its main scene) with `args`, saving under `data`, with no app-open
  // advert over the splash, so the home screen comes when the 5 s bar is full.
  void StartMainGame(const fs::path& data, std::vector<std::string> args, const fs::path& log) {
    const fs::path services = dir_.path() / "services.json";
    std::ofstream(services) << R"({"mobileAds": {"appOpen": {"loadFailRate": 1.0}}})";
    std::vector<std::string> all{"--assets", testing_support::AssetsDir().string(), "--data-dir", data.string(),
                                 "--services", services.string(), "--frames", "36000"};
    all.insert(all.end(), args.begin(), args.end());
    StartGame(all, log);
  }
  // The game's window id, once it is up.
  std::string FindWindow(const fs::path& log) {
    std::string window, lastSearch;
    EXPECT_TRUE(PollUntil(
        [&] {
          lastSearch = Xdo({"search", "--limit", "1", "--name", "^Lumora Makeover$"});
          window = lastSearch.substr(0, lastSearch.find('\n'));
          return !window.empty() && window.find_first_not_of("0123456789") == std::string::npos;
        },
        std::chrono::seconds(30)))
        << "no window appeared; xdotool said: " << lastSearch << "\nthe program said: " << ReadFile(log);
    return window;
  }
  std::string Xdo(const std::vector<std::string>& args) { return ::Xdo(xdotool_, display_, args, dir_.path()); }
  // Ends the program as closing the window does (SDL makes SIGTERM a quit); its exit code.
  int Close() {
    ::kill(game_, SIGTERM);
    const int code = WaitFor(game_, std::chrono::seconds(10));
    game_ = code < 0 ? game_ : -1;
    return code;
  }

  testing_support::TempDir dir_;
  std::string xvfb_path_, xdotool_, display_;
  fs::path program_;
  pid_t xvfb_ = -1;
  pid_t game_ = -1;
};

}  // namespace

TEST_F(WindowTest, DraggingTheDemoToolWithRealXEventsMovesIt) {
  if (!StartDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs both)";
  ASSERT_FALSE(HasFailure());
  const fs::path program = program_;
  const std::string display = display_, xdotool = xdotool_;

  const fs::path log = dir_.path() / "game.log";
  const fs::path shot = dir_.path() / "shot.png";
  const fs::path recording = dir_.path() / "session.jsonl";
  StartGame({"--scene", "scenes/engine_demo", "--assets", testing_support::AssetsDir().string(), "--data-dir",
             (dir_.path() / "data").string(), "--frames", "3600", "--screenshot", shot.string(), "--record",
             recording.string()},
            log);
  const std::string window = FindWindow(log);
  ASSERT_FALSE(window.empty());

  // The demo tool stands at world (2.6, 1.2); the 540x960 window shows 15 world units of
  // height (64 px each) centred on the origin: pixel (436, 403). Drag it to (270, 600),
  // world (0, -1.875).
  Xdo({"mousemove", "--window", window, "436", "403"});
  Xdo({"mousedown", "1"});
  for (int step = 1; step <= 5; ++step) {
    const int x = 436 + (270 - 436) * step / 5;
    const int y = 403 + (600 - 403) * step / 5;
    Xdo({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
  }
  Xdo({"mouseup", "1"});
  ASSERT_TRUE(PollUntil([&] { return ReadFile(log).find("dropped at") != std::string::npos; }, std::chrono::seconds(10)))
      << "the drop was not reported: " << ReadFile(log);

  ASSERT_EQ(Close(), 0) << ReadFile(log);

  const std::string out = ReadFile(log);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(\[DemoDragTool\] 'Tool' dropped at \((-?[0-9.]+), (-?[0-9.]+)\))")))
      << out;
  EXPECT_NEAR(std::stod(m[1]), 0.0, 0.2) << out;
  EXPECT_NEAR(std::stod(m[2]), -1.875, 0.2) << out;
  EXPECT_NE(out.find("[makeover] frames="), std::string::npos) << out;

  // The last frame shows the tool's wooden handle where it was dropped.
  std::string error;
  const auto picture = engine::Image::LoadPng(shot, &error);
  ASSERT_TRUE(picture) << error;
  ASSERT_EQ(picture->width(), 540);
  const uint8_t* p = picture->PixelAt(270, 600);
  EXPECT_NEAR(p[0], 158, 20);
  EXPECT_NEAR(p[1], 102, 20);
  EXPECT_NEAR(p[2], 56, 20);

  // The person's drag, replayed headless from the recording, ends with the same drop.
  const fs::path replayLog = dir_.path() / "replay.log";
  pid_t replay = Spawn({program.string(), "--headless", "--replay", recording.string(), "--assets",
                        testing_support::AssetsDir().string(), "--data-dir", (dir_.path() / "replay-data").string()},
                       {}, replayLog);
  ASSERT_GT(replay, 0);
  const int replayCode = WaitFor(replay, std::chrono::seconds(60));
  if (replayCode < 0) Stop(replay);
  ASSERT_EQ(replayCode, 0) << ReadFile(replayLog);
  const std::string replayed = ReadFile(replayLog);
  std::smatch r;
  ASSERT_TRUE(std::regex_search(replayed, r, std::regex(R"(\[DemoDragTool\] 'Tool' dropped at \(([^)]+)\))")))
      << replayed;
  EXPECT_EQ(r[1].str(), std::regex_replace(m[0].str(), std::regex(R"(.*\(([^)]+)\))"), "$1")) << replayed;
}

// A player's first minute in the real window: the splash, the home screen, Play pressed with
// the mouse, and the first step of the first level (foam sprayed on ten spots of the face)
// done by dragging the bottle with real X events. The step's completion is what the game
// saves: the stage's saved steps in GameData.gd hold step 0. The session is recorded, and its
// recording replayed headless plays the same step.
TEST_F(WindowTest, FromTheSplashToTheFirstStepOfTheFirstLevel) {
  if (!StartDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs both)";
  ASSERT_FALSE(HasFailure());
  const fs::path data = dir_.path() / "data";
  const fs::path log = dir_.path() / "game.log";
  const fs::path recording = dir_.path() / "session.jsonl";
  StartMainGame(data, {"--record", recording.string()}, log);
  const std::string window = FindWindow(log);
  ASSERT_FALSE(window.empty());
  auto click = [&](int x, int y) {
    Xdo({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    Xdo({"click", "1"});
  };

  // Play: 540 x 200 canvas units standing 330 above the bottom of the 1080-wide canvas, so its
  // middle is at pixel (270, 960 - 430 / 2). Clicks on the splash reach nothing; the player
  // clicks until the level starts (the analytics file then holds its level_start).
  const auto started = Clock::now();
  std::chrono::milliseconds firstLevelAfter{-1};
  ASSERT_TRUE(PollUntil(
      [&] {
        click(270, 745);
        if (ReadFile(data / "analytics.jsonl").find("level_start") == std::string::npos) return false;
        firstLevelAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        return true;
      },
      std::chrono::seconds(40)))
      << "Play never started a level: " << ReadFile(log);
  EXPECT_GE(firstLevelAfter.count(), 4500) << "the splash takes the clicks for its 5 s";

  // The bottle rests at pixel (382, 720) once the step's intro is over; its nozzle is 31 px
  // left of and 98 px above the finger. Spray each of the ten spots, dragging again until the
  // step is done and saved.
  const int spots[10][2] = {{198, 390}, {270, 364}, {342, 390}, {171, 480}, {369, 480},
                            {180, 552}, {360, 552}, {225, 596}, {315, 596}, {270, 516}};
  auto stepSaved = [&](const fs::path& folder) {
    const fs::path dump = dir_.path() / "dump.json";
    pid_t tool = Spawn({program_.string(), "save", "dump", (folder / "GameData.gd").string()}, {}, dump);
    if (tool <= 0 || WaitFor(tool, std::chrono::seconds(10)) != 0) return false;
    return std::regex_search(ReadFile(dump), std::regex(R"("saveStep"\s*:\s*\[\s*\{\s*"index"\s*:\s*0)"));
  };
  std::this_thread::sleep_for(std::chrono::seconds(3));
  for (int attempt = 0; attempt < 4 && !stepSaved(data); ++attempt) {
    Xdo({"mousemove", "--window", window, "382", "720"});
    Xdo({"mousedown", "1"});
    for (const auto& spot : spots) {
      Xdo({"mousemove", "--window", window, std::to_string(spot[0] + 31), std::to_string(spot[1] + 98)});
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    Xdo({"mouseup", "1"});
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  EXPECT_TRUE(stepSaved(data)) << "step 0 was not done: " << ReadFile(log);
  ASSERT_EQ(Close(), 0) << ReadFile(log);

  // The person's session, replayed headless from its recording (with the same stand-in
  // settings), plays the same first step: the replay's own data folder has step 0 saved.
  const fs::path replayData = dir_.path() / "replay-data";
  const fs::path replayLog = dir_.path() / "replay.log";
  pid_t replay = Spawn({program_.string(), "--headless", "--replay", recording.string(), "--assets",
                        testing_support::AssetsDir().string(), "--data-dir", replayData.string(), "--services",
                        (dir_.path() / "services.json").string()},
                       {}, replayLog);
  ASSERT_GT(replay, 0);
  const int replayCode = WaitFor(replay, std::chrono::seconds(60));
  if (replayCode < 0) Stop(replay);
  ASSERT_EQ(replayCode, 0) << ReadFile(replayLog);
  EXPECT_TRUE(stepSaved(replayData)) << "the replay did not play step 0: " << ReadFile(replayLog);
}

// Settings with the mouse: the music switch turned off (saved, and still off after a restart)
// and Japanese picked in the language popup, whose last frame then shows Japanese texts.
TEST_F(WindowTest, SettingsTurnTheMusicOffAndPickJapanese) {
  if (!StartDisplay()) GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs both)";
  ASSERT_FALSE(HasFailure());
  const fs::path data = dir_.path() / "data";
  const fs::path log = dir_.path() / "game.log";
  const fs::path shot = dir_.path() / "japanese.png";
  StartMainGame(data, {"--screenshot", shot.string()}, log);
  const std::string window = FindWindow(log);
  ASSERT_FALSE(window.empty());
  auto click = [&](int x, int y) {
    Xdo({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    Xdo({"click", "1"});
  };
  const fs::path prefs = data / "prefs.json";
  const std::regex musicOff(R"("Music"\s*:\s*0)");
  const std::regex japanese(R"("CurrentLanguage"\s*:\s*"Japanese")");

  // The home screen's gear (pixel 467, 742) opens the settings; its music switch stands at
  // (405, 410). Until the home screen is up the clicks reach nothing. The switch says "Music
  // False" on the log when it turns off, and saves it at once.
  ASSERT_TRUE(PollUntil(
      [&] {
        if (ReadFile(log).find("Music False") == std::string::npos) {
          click(467, 742);
          std::this_thread::sleep_for(std::chrono::milliseconds(1500));
          click(405, 410);
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return std::regex_search(ReadFile(prefs), musicOff);
      },
      std::chrono::seconds(60)))
      << "the music switch was never turned off: " << ReadFile(log) << "\nprefs: " << ReadFile(prefs);
  EXPECT_EQ(ReadFile(log).find("Music True"), std::string::npos) << "turned off once, never on again";

  // The language button (385, 573) opens the popup; Japanese is its fifth entry (172, 471).
  ASSERT_TRUE(PollUntil(
      [&] {
        click(385, 573);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        click(172, 471);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return std::regex_search(ReadFile(prefs), japanese);
      },
      std::chrono::seconds(20)))
      << "Japanese was never picked: " << ReadFile(log);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(Close(), 0) << ReadFile(log);

  // The last frame: the language popup with its title and captions in Japanese.
  // (LUMORA_WINDOW_SHOTS=DIR keeps it, to look at.)
  std::string error;
  const auto picture = engine::Image::LoadPng(shot, &error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->width(), 540);
  if (const char* keep = std::getenv("LUMORA_WINDOW_SHOTS")) {
    std::error_code ec;
    fs::create_directories(keep, ec);
    fs::copy_file(shot, fs::path(keep) / "settings_japanese.png", fs::copy_options::overwrite_existing, ec);
  }

  // A restart keeps both choices: the switch stays off and the game starts in Japanese.
  const fs::path again = dir_.path() / "again.log";
  pid_t restart = Spawn({program_.string(), "--headless", "--frames", "120", "--assets",
                         testing_support::AssetsDir().string(), "--data-dir", data.string()},
                        {}, again);
  ASSERT_GT(restart, 0);
  ASSERT_EQ(WaitFor(restart, std::chrono::seconds(60)), 0) << ReadFile(again);
  EXPECT_TRUE(std::regex_search(ReadFile(prefs), musicOff)) << ReadFile(prefs);
  EXPECT_TRUE(std::regex_search(ReadFile(prefs), japanese)) << ReadFile(prefs);
}
