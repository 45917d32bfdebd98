#pragma once
// One run of `makeover`: builds the engine on the chosen backend, opens the scene, runs frames
// until the window closes, the game quits or --frames is reached, then saves the screenshot
// and prints the run's timing line:
//
//   [makeover] frames=600 seconds=1.234 fps=486.2 first_frame_ms=41.7 first_frame_at_ns=81234567890 peak_rss_mb=37.9
//
// (first_frame_ms counts from the start of main to the end of the first drawn frame;
// first_frame_at_ns is that end on the monotonic clock, CLOCK_MONOTONIC, for a program that
// started this one and counts from before the process existed.)
// With --level or --autoplay the game's own lines are printed instead (GameDriver.h).

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameDriver.h"
#include "services/ServicesOptions.h"

namespace engine {
class Engine;
class PlatformBackend;
}  // namespace engine

namespace lumora {

class App {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  class Session;

  // The scene opened without --scene, under the assets folder: the game.
  static constexpr const char* kDefaultScene = "scenes/main";

  // Exit code: 0, CommandLine::kExitUsage for bad values, CommandLine::kExitFailure when the
  // backend or the scene cannot start.
  static int Run(const CommandLine& options, const ServicesOptions& services, TimePoint programStart,
                 std::ostream& out, std::ostream& err);
  // The same, handing back how each level went (tests, benchmarks); `levels` may be null.
  static int Run(const CommandLine& options, const ServicesOptions& services, TimePoint programStart,
                 std::ostream& out, std::ostream& err, std::vector<LevelOutcome>* levels);

  // The same run frame by frame, for a loop the program does not own (the browser calls one
  // frame per animation frame): null, with the exit code in `exitCode`, when the run ends
  // before its first frame (bad values, no backend, no scene, check-content).
  static std::unique_ptr<Session> Start(const CommandLine& options, const ServicesOptions& services,
                                        TimePoint programStart, std::ostream& out, std::ostream& err,
                                        int* exitCode);

  // The assets folder: --assets, else "assets" in the working folder, else next to the
  // program or three folders up (the build tree). Empty when none exists.
  static std::filesystem::path FindAssets(const std::filesystem::path& programDir);
  // --scene as given: an existing file, or a path under the assets folder with or without
  // ".json". Empty when nothing matches.
  static std::filesystem::path ResolveScene(const std::string& scene, const std::filesystem::path& assets);
};

// A started run. Step runs one frame; once it returns false, Finish ends the run (screenshot,
// the driver's last lines, the timing line) and gives its exit code.
class App::Session {
 public:
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Step();
  int Finish(std::vector<LevelOutcome>* levels = nullptr);

  engine::Engine& engine() { return *engine_; }
  engine::PlatformBackend& backend() { return *backend_; }

 private:
  friend class App;
  struct Parts;
  explicit Session(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
  engine::Engine* engine_ = nullptr;
  engine::PlatformBackend* backend_ = nullptr;
};

}  // namespace lumora
