#pragma once
// One makeover level on its own: `makeover --level NAME` opens a window with only the game
// camera and that level for a person to play; `makeover --headless --autoplay --level NAME`
// lets the bot play it at simulated time and prints one line when it ends:
//
//   {"event":"level","stage":"Level_1","result":"won","frames":4210,"game_seconds":70.17,"steps":6,"step":5}
//
// result "won" exits 0; "stuck" (the level did not post WinLevel within maxGameSeconds) exits 1;
// "unfinished" (the window closed, --frames or the replayed recording ran out first) exits 0;
// a level that cannot be loaded prints the loader's message and exits 1. "frames" counts engine
// frames, "steps" the steps that reached their final phase, "step" the step the level is on.
//
// With `record`, what crossed the pointer boundary is written frame by frame (InputRecording.h)
// and the line is printed whoever played; with `replay` (headless), the frames and the input
// come from a recording instead of the bot or the fixed frame time, and the run ends with it.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace engine {
class ComponentRegistry;
class InputReplay;
}  // namespace engine

namespace lumora {

struct LevelRunOptions {
  std::string level;                                  // stage name: "Level_1" (assets/levels/Level_1.json)
  std::filesystem::path assetsDir = "assets";
  std::filesystem::path dataDir;                      // empty: a folder under the system's temp folder
  bool headless = false;
  bool autoplay = false;                              // the bot plays (headless or in the window)
  double maxGameSeconds = 600;                        // then the run is "stuck"
  std::optional<std::filesystem::path> screenshotDir; // a PNG at each step's final phase
  int width = 540;
  int height = 960;
  bool render = false;  // headless: draw every frame (off: only for screenshots)
  std::optional<long> frames;                         // stop after this many engine frames
  std::optional<std::filesystem::path> screenshot;    // a PNG of the last frame
  std::optional<std::filesystem::path> record;        // the input, frame by frame
  engine::InputReplay* replay = nullptr;              // headless: frames and input from a recording
  std::optional<uint64_t> seed;                       // the services seed, noted in a recording
  bool offline = false;
  std::ostream* out = nullptr;  // the result line; std::cout when null
  std::ostream* err = nullptr;  // problems; std::cerr when null
};

// What one run measured (also what the result line says).
struct LevelRunResult {
  bool won = false;
  bool stuck = false;          // maxGameSeconds passed first
  int32_t step = -1;           // the step the level was on at the end
  int64_t frames = 0;
  double gameSeconds = 0;
  int steps = 0;               // steps that reached their final phase
  size_t scratchBytes = 0;     // memory of the level's scratch masks
  int screenshots = 0;
};

// Runs the level as described above; the exit code for the program.
int RunLevel(const LevelRunOptions& options);
// The same, handing back what was measured (tests, the benchmark). Exit code as RunLevel.
int RunLevel(const LevelRunOptions& options, LevelRunResult& result);

// Every component type a level template may name: the engine's, the makeover level's and the
// play objects'; the scratch mask and skeleton readers are added when no facility has
// registered them yet. Safe to call more than once.
void RegisterLevelComponents(engine::ComponentRegistry& registry);

}  // namespace lumora
