#pragma once
// Drives the game scene for `makeover --level NAME` and `makeover --autoplay`, the way a player
// goes through it: it picks the stage given on the command line (the splash and the home
// screen are skipped), or, for a whole game, waits for the home screen and presses Play; then
// lets the bot play each level, presses Next after each win and stops after the levels asked
// for. It prints one line per level and, for a whole game, one at the end:
//
//   {"event":"level","stage":"Level_1","level":1,"result":"won","frames":4210,"game_seconds":70.17,"steps":6,"step":5,
//    "wall_seconds":0.41,"peak_rss_mb":21.3}
//   {"event":"game","levels_won":3,"levels":3,"game_seconds":231.40}
//
// A hint-and-drag level's line counts its placed items as "steps" and "step"; its shots are
// taken when the items first show ("start") and a moment after each placed item ("step0", ...).
// result is "won", "stuck" (no WinLevel within maxGameSeconds of game time after the level
// started), "not_loaded" (the loader gave up on the stage and went back home) or "unfinished"
// (the window closed, --frames or a replayed recording ran out first). "frames" and
// "game_seconds" count from the level's start, "steps" the steps that reached their final
// phase, "step" the step the level was on; a single level (--level) counts from the start of
// the run, which is all about it. "wall_seconds" is the wall time over the same span and
// "peak_rss_mb" the process's peak resident memory so far. With `timeFrames` (headless, every
// frame drawn: --draw) the line also has "frame_ms_p50" and "frame_ms_p99", the median and
// 99th percentile of the wall time of one frame of the level (the engine's step with its
// drawing), placed after "step".
// Buttons are pressed through the pointer, where the screens offer them; until the HUD has
// its next button, Next is the InitLevel that button posts. The level's item choices are
// answered over the bus, as the HUD answers them (the first item, optional steps skipped).
//
// Make it after the scene is loaded and before its first frame; call Tick before every frame
// and AfterFrame after it.

#include <any>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "core/EventCallback.h"
#include "core/EventID.h"
#include "makeup/LevelMakeUp.h"
#include "platform/math/Math.h"
#include "platform/scene/Object.h"

namespace engine {
class Button;
class Engine;
}

namespace lumora {

class Level;
class UIIngame;

struct GameDriverOptions {
  std::string level;            // non-empty: this stage only, splash and home skipped
  bool autoplay = false;        // the bot plays
  int levels = 3;               // a whole game: levels to play
  double maxGameSeconds = 600;  // per level; then it is stuck
  std::optional<std::filesystem::path> screenshotDir;  // a PNG at each step's final phase
  bool timeFrames = false;      // every frame is drawn: report the frame times
  uint64_t seed = 0;            // the run's seed: which optional steps the bot takes
  // Saves the current frame as a PNG; false with the reason (the app passes its backend's).
  std::function<bool(const std::filesystem::path&, std::string*)> screenshot;
};

// One level as it went.
struct LevelOutcome {
  std::string stage;
  int32_t level = 0;
  std::string result;  // "won", "stuck", "not_loaded"
  int64_t frames = 0;
  double gameSeconds = 0;
  int steps = 0;             // steps that reached their final phase
  int step = 0;              // the step the level was on at the end
  size_t scratchBytes = 0;  // the level's scratch masks at their largest
  // Steps whose tool at home or a zone's spot lay outside the view, or under the HUD's bars,
  // at their first playable frame.
  int offscreenSteps = 0;
  bool preloaded = false;   // its template was preloaded when the level was asked for
  double askedToFirstFrameMs = -1;  // wall time from Play/Next to the end of its first frame
  double residentMbAtEnd = 0;       // resident memory when the level ended
  // When it started and ended: game seconds of the run's clock, and wall seconds (steady).
  double clockStart = 0, clockEnd = 0, wallStart = 0, wallEnd = 0;
  double cpuStart = 0, cpuEnd = 0;  // the process's CPU seconds (a shared machine's wall time lies)
  double wallSeconds = 0;           // wall time over the level's span
  double peakRssMb = 0;             // the process's peak resident memory when it ended
  double frameMsP50 = 0, frameMsP99 = 0;  // with timeFrames: wall ms per frame (step and drawing)
};

// The process's peak resident memory so far, in megabytes.
double PeakRssMb();

class GameDriver {
 public:
  GameDriver(engine::Engine& engine, GameDriverOptions options, std::ostream& out, std::ostream& err);
  ~GameDriver();
  GameDriver(const GameDriver&) = delete;
  GameDriver& operator=(const GameDriver&) = delete;

  void Tick();
  void AfterFrame();
  // True once the run has nothing more to do (the levels are played, or one is stuck).
  bool done() const { return done_; }
  // Ends the run: a level still being played is reported "unfinished", and a whole game
  // prints its closing line. `cutShort`: the run ended before the bot would have stopped (a
  // person, a replay, a frame limit), which is not a failure.
  void Finish(bool cutShort);
  // Exit code: 1 for a stuck level, a level that could not be loaded or a stage that does not
  // exist; else 0 when the bot won every level asked for, or the run was cut short.
  int ExitCode() const;

  const std::vector<LevelOutcome>& outcomes() const { return outcomes_; }
  int levelsWon() const;

 private:
  bool InView(const MakeupStepData& step) const;
  // The HUD in the scene (active), or nullptr.
  UIIngame* Hud();
  enum class Phase { WaitData, WaitReady, WaitHome, Asked, Playing, Won, Over };
  // What the HUD's item panel asks: choose among items, confirm the choice, or an optional
  // item that costs an advert.
  enum class Choice { None, Item, Confirm, Optional };

  void OnDataLoaded();
  void OnInitLevelInfo(const std::any& param);
  void OnWinLevel();
  void OnLevelLoadFailed(const std::any& param);
  void AfterHintFrame(Level& level);
  // Posts InitLevel, as the Play and Next buttons do, and waits for the level.
  void Ask();
  // Waits for the level a pressed button asked for.
  void WaitForLevel();
  void PrepareOutcome();
  void EndLevel(const std::string& result);
  void Shoot(const std::string& label);
  void Later(std::function<void()> action);
  // Presses the home screen's Play button through the pointer; false while it is not there.
  bool PressHomePlay();
  // Presses a button at its centre through the pointer (released in the next frame); false
  // while it is hidden, not interactable or covered by an advert.
  bool PressButton(engine::Button* button);
  // Answers the HUD's item panel as a curious player: on a choice an item with a video badge
  // (the free first item when the video does not pay), then the next-step button; an optional
  // item taken on some levels and skipped on others, by the run's seed.
  void AnswerOnPanel();
  bool TakesOptional() const;

  engine::Engine& engine_;
  GameDriverOptions o_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<std::pair<EventID, EventCallback>> listeners_;
  std::deque<std::function<void()>> pending_;  // bus answers, sent between frames

  Phase phase_ = Phase::WaitData;
  bool done_ = false;
  bool failed_ = false;    // the run could not start (no such stage)
  bool cutShort_ = false;
  double phaseStart_ = 0;  // real seconds of the clock when the phase began
  engine::Ref<LevelMakeUp> level_;
  engine::Ref<Level> hint_;  // or the hint-and-drag level being played
  int32_t hintStep_ = 0;     // its won steps seen so far
  int64_t hintShotFrame_ = -1;
  bool hintStarted_ = false;  // its items have shown
  bool hintIntro_ = false;    // its intro hid them
  std::unique_ptr<Bot> bot_;
  LevelOutcome current_;
  int64_t levelStartFrame_ = 0;
  double levelStartTime_ = 0;
  // The level's scratch masks were last totalled at this count of pictures taken (their
  // memory grows only then); unset: not yet for this level.
  std::optional<uint64_t> scratchCountedAt_;
  engine::Ref<UIIngame> hud_;  // the HUD as last found
  std::set<int32_t> finals_;
  std::set<int32_t> plays_;  // steps whose first playable frame was shot
  std::chrono::steady_clock::time_point askedAt_{};
  std::chrono::steady_clock::time_point runStart_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point levelWallStart_{};
  std::chrono::steady_clock::time_point tickAt_{};
  std::vector<double> frameMs_;  // this level's frames, with timeFrames
  bool waitFirstFrame_ = false;
  std::optional<engine::Vector2> releaseAt_;  // the press to lift in the next frame
  Choice choice_ = Choice::None;
  bool choicePressed_ = false;  // this choice was answered on the panel (item or next-step button)
  bool paidTried_ = false;      // a badged item was pressed for this choice (its video ran)
  std::vector<LevelOutcome> outcomes_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // what the data-loaded handler checks
};

}  // namespace lumora
