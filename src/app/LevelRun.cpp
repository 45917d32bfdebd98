/*
 * Plays a single level from engine start-up to exit code. RunLevel builds the engine, opens a
 * backend, attaches a recorder or a replay, then makes the camera, the sound player and the level,
 * in that order. Its frame loop watches the level from two sides: WinWatch hears WinLevel on the
 * event bus, while the loop itself reads the level's step and state after each frame. Both feed
 * the LevelRunResult, from which the exit code and the result line are worked out once the loop
 * has ended.
 */
#include "app/LevelRun.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <system_error>

#include "app/Bot.h"
#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "makeup/LevelCheck.h"
#include "makeup/LevelMakeUp.h"
#include "makeup/MakeupComponents.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/input/InputRecording.h"
#include "platform/input/PointerBoundary.h"
#include "platform/log/Log.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/EngineComponents.h"
#include "platform/prefab/Prefab.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"
#include "platform/sdl/SdlWindowBackend.h"
#include "play/PlayComponents.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

constexpr float kDesignHalfHeight = 5.0f;  // the levels are laid out 10 world units tall

// Counts WinLevel posts while it lives.
class WinWatch {
 public:
  WinWatch() {
    EventDispatcher::Instance().RegisterListener(EventID::WinLevel, Callback());
  }
  // The bus may already be gone when the watcher dies, so it is asked for with TryGetInstance and
  // a null means there is nothing to unregister from.
  ~WinWatch() {
    if (EventDispatcher* bus = EventDispatcher::TryGetInstance()) bus->RemoveListener(EventID::WinLevel, Callback());
  }
  // The registered callback captures this object's address. A copy would not be registered itself,
  // yet its destructor would still ask the bus to remove a listener.
  WinWatch(const WinWatch&) = delete;
  WinWatch& operator=(const WinWatch&) = delete;
  bool won() const { return won_; }

 private:
  // Registration and removal each build a fresh callback here, so both carry the same owner and
  // name. Changing the name in one place would break the pairing.
  EventCallback Callback() {
    return EventCallback(this, "OnWinLevel", [this](const std::any&) { won_ = true; });
  }
  // Set once and not cleared again; a second WinLevel changes nothing.
  bool won_ = false;
};

// Adds up the masks found in the level's hierarchy, giving 0 when it has none. RunLevel calls this
// each frame and keeps the largest value.
size_t ScratchBytes(const engine::GameObject& level) {
  size_t bytes = 0;
  for (const engine::ScratchMask* mask : level.GetComponentsInChildren<engine::ScratchMask>(true))
    bytes += mask->memoryBytes();
  return bytes;
}

void MakeCamera() {
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0, 0, -10});
  auto* camera = cam->AddComponent<engine::Camera>();
  // Computed once from the screen as it is now, which is why RunLevel calls this after the backend
  // has been opened.
  camera->orthographicSize = engine::Camera::FittedOrthographicSize(engine::Screen::Current(), kDesignHalfHeight);
  camera->backgroundColor = {0.99f, 0.91f, 0.94f, 1};
}

// The sound player the level's cues go through (silent in the headless runner).
void MakeSoundManager() {
  engine::GameObject* sound = engine::GameObject::Create("SoundManager");
  // The object stays inactive while the component is added and soundIntro is set, so the field
  // already has its value when the object is activated.
  sound->SetActive(false);
  auto* manager = sound->AddComponent<SoundManager>();
  manager->soundIntro = "";
  sound->SetActive(true);
}

}  // namespace

void RegisterLevelComponents(engine::ComponentRegistry& registry) {
  engine::RegisterEngineComponents(registry);
  RegisterMakeupComponents(registry);
  RegisterPlayComponents(registry);
}

int RunLevel(const LevelRunOptions& options) {
  LevelRunResult result;
  return RunLevel(options, result);
}

int RunLevel(const LevelRunOptions& o, LevelRunResult& result) {
  std::ostream& out = o.out ? *o.out : std::cout;
  std::ostream& err = o.err ? *o.err : std::cerr;
  // Clears what an earlier run left in the caller's struct. The early returns below therefore hand
  // back defaults, such as step -1 and 0 frames.
  result = {};
  if (o.level.empty()) {
    err << "makeover: --level needs a stage name such as Level_1\n";
    return 1;
  }

  engine::EngineConfig config;
  config.assetsDir = o.assetsDir;
  std::error_code ec;
  // The error_code overloads keep a file system failure here from throwing.
  config.dataDir = o.dataDir.empty() ? fs::temp_directory_path(ec) / "lumora-level-run" : o.dataDir;
  fs::create_directories(config.dataDir, ec);
  // Declared before the backend, the recorder and the bot, so it is destroyed after them.
  engine::Engine engine(config);
  RegisterLevelComponents(engine.Service<engine::ComponentRegistry>());

  std::unique_ptr<engine::PlatformBackend> backend;
  if (o.headless) {
    backend = std::make_unique<engine::HeadlessBackend>();
  } else {
    backend = std::make_unique<engine::SdlWindowBackend>();
  }
  engine::BackendOptions bo;
  bo.width = o.width;
  bo.height = o.height;
  bo.render = o.render;
  bo.title = "Lumora Makeover - " + o.level;
  std::string error;
  // Once this succeeds, each later return has to close the backend itself.
  if (!backend->Open(engine, bo, &error)) {
    err << "makeover: cannot start " << (o.headless ? "the headless runner" : "the window") << ": " << error << "\n";
    return 1;
  }

  std::unique_ptr<engine::InputRecorder> recorder;
  // Attached before the level exists, so the recording starts with the first frame. The seed and
  // the offline flag are just noted in the header; RunLevel does not apply them.
  if (o.record) {
    engine::RecordingHeader header;
    header.level = o.level;
    header.seed = o.seed;
    header.offline = o.offline;
    header.width = o.width;
    header.height = o.height;
    recorder = engine::InputRecorder::Create(*o.record, header, &error);
    if (!recorder) {
      err << "makeover: " << error << "\n";
      backend->Close();
      return 1;
    }
    recorder->Attach(engine.Service<engine::PointerBoundary>());
  }
  if (o.replay) {
    // The cast doubles as the check: it gives null for the window backend, which has no frame feed
    // here.
    auto* headless = dynamic_cast<engine::HeadlessBackend*>(backend.get());
    if (!headless) {
      err << "makeover: a recording is replayed headless (add --headless)\n";
      backend->Close();
      return 1;
    }
    headless->SetFrameFeed(o.replay);
  }

  const std::shared_ptr<engine::Prefab> levelTemplate = engine::Prefab::Load("levels/" + o.level);
  if (!levelTemplate) {
    err << "makeover: no loadable level template levels/" << o.level << " under " << o.assetsDir.string() << "\n";
    backend->Close();
    return 1;
  }
  // Problems found in the template are logged as warnings and do not stop the run.
  for (const std::string& problem : LevelCheck::Check(*levelTemplate)) engine::Log::Warning("[LevelRun] " + problem);

  MakeCamera();
  MakeSoundManager();
  // Listening starts before the level is made, so a WinLevel posted as early as its instantiation
  // is still caught.
  WinWatch win;
  engine::GameObject* instance = levelTemplate->Instantiate();
  LevelMakeUp* level = instance ? instance->GetComponent<LevelMakeUp>() : nullptr;
  if (!level) {
    err << "makeover: levels/" << o.level << " has no LevelMakeUp at its root\n";
    backend->Close();
    return 1;
  }
  // The loop goes through this handle and tests it for null after each frame, instead of trusting
  // the raw pointer for the whole run.
  const engine::Ref<LevelMakeUp> levelRef(level);
  std::unique_ptr<Bot> bot;
  // A replay brings its own input, so the bot stays out even when autoplay is set.
  if (o.autoplay && !o.replay) bot = std::make_unique<Bot>(level);

  if (o.screenshotDir) fs::create_directories(*o.screenshotDir, ec);
  // Does nothing without a screenshot folder. A failed save is reported but leaves the exit code
  // alone, unlike the last-frame screenshot further down. For Level_1 and the label "won" the file
  // is Level_1_won.png.
  auto shoot = [&](const std::string& label) {
    if (!o.screenshotDir) return;
    const fs::path file = *o.screenshotDir / (o.level + "_" + label + ".png");
    std::string why;
    if (backend->SaveScreenshot(file, &why))
      ++result.screenshots;
    else
      err << "makeover: screenshot " << file.string() << " not saved: " << why << "\n";
  };

  std::set<int32_t> finals;
  bool reported = false;
  while (true) {
    // The bot acts before the frame runs. When Frame returns false the loop ends at once, and the
    // result keeps the figures of the frame before.
    if (bot) bot->Tick();
    if (!backend->Frame()) break;
    result.frames = engine.clock().frameCount();
    result.gameSeconds = engine.clock().time();
    if (LevelMakeUp* live = levelRef.get()) {
      result.step = live->currentStep;
      // A step can stay in FINAL for many frames; insert reports true just the first time, so each
      // step number is counted and photographed once.
      if (live->gameState == GameState::FINAL && finals.insert(live->currentStep).second) {
        ++result.steps;
        const MakeupStepData* step = live->CurrentStepData();
        char label[96];
        std::snprintf(label, sizeof label, "step%d_%s", live->currentStep,
                      step ? std::string(ToString(step->makeupStep)).c_str() : "NONE");
        shoot(label);
      }
      result.scratchBytes = std::max(result.scratchBytes, ScratchBytes(*live->gameObject()));
    }
    // won() stays true after the win, so `reported` keeps this block to a single pass while a
    // person goes on looking at the window.
    if (win.won() && !reported) {
      result.won = true;
      reported = true;
      shoot("won");
      if (o.headless || o.autoplay) break;  // a person keeps the window until closing it
    }
    if (o.frames && result.frames >= *o.frames) break;
    // The win check comes first, so a headless level won on the very frame that reaches the limit
    // counts as won. Windows and replays have no time limit.
    if (o.headless && !o.replay && result.gameSeconds >= o.maxGameSeconds) {
      result.stuck = true;
      shoot("stuck");
      if (const LevelMakeUp* live = levelRef.get())
        err << "makeover: " << o.level << " stuck at step " << live->currentStep << " in "
            << ToString(live->gameState) << (live->changeState ? " (a routine owns the state)" : "")
            << (live->isSetup ? " (still setting up)" : "") << "\n";
      break;
    }
  }
  // The backend stays open past this point because the last-frame screenshot still needs it.
  engine.ApplicationQuit();
  if (recorder) recorder->Close();

  // Headless, the bot either wins or fails; a person, a replay or a frame limit may end early.
  const bool mayEndEarly = !o.headless || o.replay || o.frames;
  // A win gives 0 and a stuck run 1. An unfinished headless run gives 0 if it had a frame limit or
  // a replay, and 1 otherwise.
  int code = result.won || (!result.stuck && mayEndEarly) ? 0 : 1;
  // A replay that failed turns the code to 1 even if the level was won.
  if (o.replay && o.replay->failed()) {
    err << "makeover: replay stopped: " << o.replay->error() << "\n";
    code = 1;
  }
  if (o.screenshot) {
    std::string why;
    if (backend->SaveScreenshot(*o.screenshot, &why))
      ++result.screenshots;
    else {
      err << "makeover: screenshot " << o.screenshot->string() << " not saved: " << why << "\n";
      code = 1;
    }
  }

  char line[320];
  std::snprintf(line, sizeof line,
                "{\"event\":\"level\",\"stage\":\"%s\",\"result\":\"%s\",\"frames\":%lld,\"game_seconds\":%.2f,"
                "\"steps\":%d,\"step\":%d}",
                o.level.c_str(), result.won ? "won" : result.stuck ? "stuck" : "unfinished",
                static_cast<long long>(result.frames), result.gameSeconds, result.steps, result.step);
  // A window closed before the win, with no recording, prints no line.
  if (o.headless || result.won || o.record) out << line << std::endl;
  backend->Close();
  return code;
}

}  // namespace lumora
