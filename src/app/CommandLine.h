#pragma once
// The command line of `makeover`, parsed without side effects so tests can run every case.
//
//   makeover [--scene PATH] [--data-dir DIR] [--assets DIR] [--size WxH] [--headless]
//            [--frames N] [--screenshot FILE] [--help]
//   makeover [--headless [--draw]] [--autoplay] --level NAME [--max-game-seconds S] [--screenshot-dir DIR]
//   makeover [--headless] --autoplay [--levels N] [--max-game-seconds S] [--screenshot-dir DIR]
//   makeover [...] --record FILE       (any run: the input, frame by frame)
//   makeover --headless --replay FILE [--level NAME | --scene PATH] [--screenshot FILE]
//   makeover --headless ... [--audio-out FILE.wav]   (any headless run: its mixed sound)
//   makeover check-content [--assets DIR]
//
// "--flag value" and "--flag=value" are the same. An unknown flag, a missing or bad value, or
// a stray argument is an error: the program prints it with the usage and exits 2.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

struct CommandLine {
  static constexpr int kExitUsage = 2;  // bad command line
  static constexpr int kExitFailure = 1;  // a scene or backend that cannot start

  std::string scene;                 // empty: the game (scenes/main)
  std::optional<std::filesystem::path> dataDir;  // empty: the user's data directory for the game
  std::optional<std::filesystem::path> assetsDir;  // empty: found next to the program
  int width = 540;
  int height = 960;
  bool headless = false;
  std::optional<long> frames;        // stop after this many frames
  std::optional<std::filesystem::path> screenshot;  // PNG of the last frame
  bool help = false;

  // The game with one stage made current, the splash and home skipped.
  std::string level;
  bool autoplay = false;        // the bot plays (one level with --level, else a whole game)
  int levels = 3;               // a whole game: levels the bot plays
  double maxGameSeconds = 600;  // per level; then the level counts as stuck
  std::optional<std::filesystem::path> screenshotDir;
  // Headless only: draw every frame (--draw sets it). Unset: yes, except when the bot plays
  // (then only screenshots draw). Drawn with --draw, level lines carry the frame times.
  std::optional<bool> drawEveryFrame;

  // Recorded play: write what crossed the pointer boundary, or play it back headless.
  std::optional<std::filesystem::path> record;
  std::optional<std::filesystem::path> replay;

  // Headless: the whole run's mixed sound (music and effects) as a 16-bit WAV file.
  std::optional<std::filesystem::path> audioOut;

  // `check-content`: load every level template and report what is broken.
  bool checkContent = false;

  struct Result;
  static Result Parse(const std::vector<std::string>& args);  // args without the program name
  static Result Parse(int argc, char** argv);
  static std::string Usage();
};

struct CommandLine::Result {
  CommandLine options;
  std::string error;  // empty when the line is good
  bool ok() const { return error.empty(); }
};

}  // namespace lumora
