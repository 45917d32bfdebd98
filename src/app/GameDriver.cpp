/*
 * Drives the game through levels and reports each one, as a machine of phases: from the data load
 * through a wait for the home screen or analytics to Asked, Playing, and then Won or Over. Tick
 * opens a frame by entering input or asking for a level; AfterFrame closes it by taking
 * screenshots, measuring and spotting stuck levels. Between them the game's events move the phase
 * on. current_ gathers one level's numbers until EndLevel prints and stores them. Finish must come
 * before ExitCode, which reads the cut-short flag it sets.
 */
#include "app/GameDriver.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <system_error>

#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "flow/Level.h"
#include "flow/LevelManager.h"
#include "model/SelectItemInfo.h"
#include "platform/input/PointerBoundary.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/Camera.h"
#include "play/DragDrop.h"
#include "platform/services/AdScreen.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "screens/GameUIManager.h"
#include "screens/UIHome.h"
#include "screens/UIIngame.h"
#include "screens/UISplash.h"
#include "play/SelectItem.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"
#include "services/FirebaseManager.h"

namespace lumora {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kHomeOpensAfter = 1.0;  // real seconds from the data load to the home screen
constexpr double kNextAfterWin = 1.5;    // real seconds a player looks at the won level
constexpr double kAnalyticsWait = 2.0;   // real seconds a single level waits for analytics at most

// Counts from the steady clock's own starting point, so only the difference between two readings
// means anything.
double WallSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// Processor time of the whole process, all threads together, so it can grow faster than wall time.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The second number in statm is the resident size in pages, hence the page size factor. Gives 0
// when the file cannot be read.
double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The value below which `share` of the samples lie (nearest rank); 0 without samples.
double Percentile(std::vector<double> samples, double share) {
  if (samples.empty()) return 0;
  // For 5 samples and a share of 0.5 the rank is ceil(2.5) = 3, so index 2, the middle one, is
  // returned. The samples come in by value because nth_element reorders them.
  const size_t rank = static_cast<size_t>(std::ceil(share * static_cast<double>(samples.size())));
  const size_t at = std::min(samples.size() - 1, rank > 0 ? rank - 1 : 0);
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
  return samples[at];
}

size_t ScratchBytes(const engine::GameObject& level) {
  size_t bytes = 0;
  for (const engine::ScratchMask* mask : level.GetComponentsInChildren<engine::ScratchMask>(true))
    bytes += mask->memoryBytes();
  return bytes;
}

template <class T>
T* FindFirst(engine::Engine& engine) {
  const auto found = engine.scene().FindObjectsOfType<T>();
  return found.empty() ? nullptr : found.front();
}

// A mouse event at a drawable pixel, entering where the window's do.
void Mouse(engine::RawPointerKind kind, engine::Vector2 pixel) {
  // The boundary takes window coordinates, while callers know drawable pixels, so the point is
  // converted first.
  engine::PointerBoundary& boundary = engine::PointerBoundary::Get();
  const engine::Vector2 at = boundary.WindowPointFor(pixel);
  boundary.Enter({kind, at.x, at.y});
}

}  // namespace

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

GameDriver::GameDriver(engine::Engine& engine, GameDriverOptions options, std::ostream& out, std::ostream& err)
    : engine_(engine), o_(std::move(options)), out_(out), err_(err) {
  // This handler is not removed in the destructor. The weak pointer expires with alive_, which
  // turns a later call into nothing instead of a use of a dead driver.
  DataManager::OnDataLoaded.Add([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired()) OnDataLoaded();
  });
  // The callbacks are kept with their event ids so that the destructor can remove the very same
  // ones.
  listeners_ = {
      {EventID::InitLevelInfo, EventCallback(this, "OnInitLevelInfo", [this](const std::any& p) { OnInitLevelInfo(p); })},
      {EventID::WinLevel, EventCallback(this, "OnWinLevel", [this](const std::any&) { OnWinLevel(); })},
      {EventID::LevelLoadFailed,
       EventCallback(this, "OnLevelLoadFailed", [this](const std::any& p) { OnLevelLoadFailed(p); })},
  };
  if (o_.autoplay) {
    // The level's item choices: the first item, no optional step. With the HUD in the scene
    // its panel's buttons are pressed; without one the bus gets the answers the HUD would post.
    auto choice = [this](Choice kind, std::function<void()> answer) {
      return [this, kind, answer = std::move(answer)](const std::any&) {
        // With a HUD the choice is only noted, and AnswerOnPanel presses the buttons over the
        // following ticks. Clearing both flags here gives each choice its own paid attempt and its
        // own answer.
        if (Hud()) {
          choice_ = kind;
          choicePressed_ = false;
          paidTried_ = false;
        } else {
          // Put off to the next Tick, so the answer is not posted from inside the event that asks
          // for it.
          Later(answer);
        }
      };
    };
    listeners_.push_back({EventID::SelectItem, EventCallback(this, "OnSelectItem", choice(Choice::Item, [] {
                            EventDispatcher::Instance().PostEvent(EventID::ChooseItem, int32_t{0});
                          }))});
    listeners_.push_back({EventID::RequestConfirmItem, EventCallback(this, "OnRequestConfirmItem", choice(Choice::Confirm, [] {
                            EventDispatcher::Instance().PostEvent(EventID::ConfirmItem);
                          }))});
    listeners_.push_back({EventID::SelectMainItem, EventCallback(this, "OnSelectMainItem", choice(Choice::Optional, [] {
                            EventDispatcher::Instance().PostEvent(EventID::ConfirmMainItem, false);
                          }))});
  }
  auto& bus = EventDispatcher::Instance();
  for (const auto& [id, callback] : listeners_) bus.RegisterListener(id, callback);
  if (o_.screenshotDir) {
    std::error_code ec;
    fs::create_directories(*o_.screenshotDir, ec);
  }
}

GameDriver::~GameDriver() {
  // The bus may already be gone when the driver is destroyed, so it is looked up without being
  // assumed.
  if (EventDispatcher* bus = EventDispatcher::TryGetInstance())
    for (const auto& [id, callback] : listeners_) bus->RemoveListener(id, callback);
}

// --- Frames ---------------------------------------------------------------------------------

void GameDriver::Tick() {
  tickAt_ = Clock::now();
  // Each action leaves the queue before it runs, so it may safely call Later; what it adds still
  // runs in this same Tick.
  while (!pending_.empty()) {
    auto action = std::move(pending_.front());
    pending_.pop_front();
    action();
  }
  // The release of last Tick's press goes in before the phase is handled. A press made further
  // down therefore stays held for a frame before it is let go.
  if (releaseAt_) {
    Mouse(engine::RawPointerKind::MouseUp, *releaseAt_);
    releaseAt_.reset();
  }
  const double now = engine_.clock().realtimeSinceStartup();
  switch (phase_) {
    case Phase::WaitHome:
      if (FindFirst<UIHome>(engine_)) {
        // PressHomePlay fails while the home screen is not ready, and the phase then stays as it
        // is, so the press is tried again every Tick.
        if (PressHomePlay()) WaitForLevel();
      } else if (now - phaseStart_ >= kHomeOpensAfter) {
        Ask();  // a scene without a home screen: what its Play button would post
      }
      break;
    case Phase::WaitReady: {
      // The level starts once analytics take records (it would log nothing before), as it
      // does behind the splash of a normal start.
      const FirebaseManager* analytics = FirebaseManager::Instance();
      // Whichever comes first: analytics reporting ready, or two real seconds, so a run without
      // analytics still starts.
      if ((analytics && analytics->firebaseIsReady) || now - phaseStart_ >= kAnalyticsWait) Ask();
      break;
    }
    case Phase::Playing:
      if (choice_ != Choice::None) {
        if (bot_) bot_->Lift();  // the tool is let go before the panel's buttons are tapped
        AnswerOnPanel();
      } else if (bot_) {
        bot_->Tick();
      }
      break;
    case Phase::Won:
      // Without autoplay the won level stays up for the person. The bot waits 1.5 real seconds
      // before going on.
      if (!o_.autoplay || now - phaseStart_ < kNextAfterWin) break;
      if (UIIngame* hud = Hud()) {
        if (PressButton(hud->btnNext.get())) WaitForLevel();
      } else {
        Ask();  // a scene without the HUD: what its Next button would post
      }
      break;
    default:
      break;
  }
}

// The cached HUD is trusted only while it is enabled and not being destroyed; otherwise the scene
// is searched again. May return null.
UIIngame* GameDriver::Hud() {
  // Asked every frame while the item panel is up: the one found stays while it is there.
  if (UIIngame* hud = hud_.get(); hud && hud->isActiveAndEnabled() && !hud->isDestroying()) return hud;
  hud_ = FindFirst<UIIngame>(engine_);
  return hud_.get();
}

// The step's tool (its collider, where the finger takes it) and every shown zone's spot lie
// inside the camera's view, clear of the HUD's top bar and the banner.
bool GameDriver::InView(const MakeupStepData& step) const {
  const engine::Camera* camera = engine::Camera::main();
  if (!camera) return true;
  const engine::Vector3 eye = camera->transform()->position();
  // h and w are half the view's height and width. The HUD shares are parts of the full height 2h,
  // hence the factor 2 below: a top share of 0.1 would put the limit at 0.8h above the camera.
  const float h = camera->orthographicSize, w = h * camera->aspect();
  auto inside = [&](engine::Vector2 p) {
    return std::fabs(p.x - eye.x) <= w && p.y <= eye.y + h * (1 - 2 * LevelMakeUp::kHudTopShare) &&
           p.y >= eye.y - h * (1 - 2 * LevelMakeUp::kHudBottomShare);
  };
  if (const DragDrop* tool = step.tool.get())
    if (const auto* collider = tool->gameObject()->GetComponent<engine::Collider2D>()) {
      // The allowed area is an upright rectangle, so a box lies inside it exactly when its two
      // opposite corners do.
      const engine::Bounds2D b = collider->bounds();
      if (!inside(b.min) || !inside(b.max)) return false;
    }
  for (const auto& zone : step.stepInfo)
    if (zone && zone->target && zone->gameObject()->activeInHierarchy()) {
      const engine::Vector3 p = zone->target->position();
      if (!inside({p.x, p.y})) return false;
    }
  return true;
}

void GameDriver::AfterFrame() {
  // Measured from the start of Tick, so a sample covers everything done between the two calls.
  if (o_.timeFrames && phase_ == Phase::Playing)
    frameMs_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - tickAt_).count());
  if (waitFirstFrame_) {
    waitFirstFrame_ = false;
    current_.askedToFirstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - askedAt_).count();
  }
  if (phase_ != Phase::Playing) return;
  // A level is of one kind or the other. A hint-and-drag level is handled apart, and the rest of
  // this method deals with LevelMakeUp only.
  if (Level* hint = hint_.get()) {
    AfterHintFrame(*hint);
    return;
  }
  LevelMakeUp* live = level_.get();
  if (!live) return;
  current_.step = live->currentStep;
  auto stepLabel = [live](const char* suffix) {
    const MakeupStepData* step = live->CurrentStepData();
    char label[112];
    std::snprintf(label, sizeof label, "step%d_%s%s", live->currentStep,
                  step ? std::string(ToString(step->makeupStep)).c_str() : "NONE", suffix);
    return std::string(label);
  };
  // The first frame the player may work a step: its tool at home, its zones waiting.
  if (live->gameState == GameState::IDLE && !live->isSetup && plays_.insert(live->currentStep).second) {
    Shoot(stepLabel("_play"));
    if (const MakeupStepData* step = live->CurrentStepData(); step && !InView(*step)) {
      ++current_.offscreenSteps;
      err_ << "makeover: " << current_.stage << " " << stepLabel("") << ": its tool or a zone is not fully in view\n";
    }
  }
  // The final phase can last many frames; the insert succeeds only on the first one for each step,
  // so a step is counted and shot once.
  if (live->gameState == GameState::FINAL && finals_.insert(live->currentStep).second) {
    ++current_.steps;
    Shoot(stepLabel(""));
  }
  // The masks are summed again only when the picture counter has moved. scratchCountedAt_ is empty
  // at the start of a level, which differs from any count, so the first frame always sums. The
  // largest sum is kept.
  if (const uint64_t pictures = engine::ScratchMask::PictureChanges(); scratchCountedAt_ != pictures) {
    current_.scratchBytes = std::max(current_.scratchBytes, ScratchBytes(*live->gameObject()));
    scratchCountedAt_ = pictures;
  }
  // The limit is in game time, so a slow machine does not make a level stuck. For a single level
  // the start time is 0 and the whole run counts.
  if (o_.autoplay && engine_.clock().time() - levelStartTime_ >= o_.maxGameSeconds) {
    Shoot("stuck");
    err_ << "makeover: " << current_.stage << " stuck at step " << live->currentStep << " in "
         << ToString(live->gameState) << (live->changeState ? " (a routine owns the state)" : "")
         << (live->isSetup ? " (still setting up)" : "") << "\n";
    EndLevel("stuck");
    done_ = true;
  }
}

// A hint-and-drag level counts its won steps; each is shot a few frames after its reaction,
// once what the character wears for it is on.
void GameDriver::AfterHintFrame(Level& level) {
  constexpr int64_t kShotDelayFrames = 1;  // the worn item goes on in the frame after the reaction
  const int64_t frame = engine_.clock().frameCount();
  current_.step = level.step;
  if (!hintStarted_) {
    // The items show once the intro has played (behind the splash, the items stay hidden):
    // how the level starts.
    const engine::GameObject* group = level.itemGroup.get();
    const bool shown = group && group->activeInHierarchy();
    // Remembers that the items were hidden at least once. Items seen before that do not yet mean
    // the intro is over, unless the level has no intro animation.
    if (!shown) hintIntro_ = true;
    if (shown && (hintIntro_ || level.introAnim.empty())) {
      hintStarted_ = true;
      Shoot("start");
    }
  }
  // When step goes from 0 to 1 in frame 100, the shot is due in frame 101 and is named "step0". A
  // further step before the shot is taken moves it on, and only the later step is shot.
  if (level.step > hintStep_) {
    hintStep_ = level.step;
    current_.steps = level.step;
    hintShotFrame_ = frame + kShotDelayFrames;
  }
  if (hintShotFrame_ >= 0 && frame >= hintShotFrame_) {
    hintShotFrame_ = -1;
    Shoot("step" + std::to_string(hintStep_ - 1));
  }
  if (o_.autoplay && engine_.clock().time() - levelStartTime_ >= o_.maxGameSeconds) {
    Shoot("stuck");
    std::string waiting;
    // Lists the items that belong to the level's solution and are not placed yet, so the message
    // tells what the bot could not do.
    for (const StepData& s : level.stepDatas)
      if (s.isTrue && !s.isPass && s.item) waiting += (waiting.empty() ? "" : ", ") + s.item->name();
    err_ << "makeover: " << current_.stage << " stuck after " << level.step << " placed items (waiting: " << waiting
         << ")" << (level.isLockAction ? " while a drop plays" : "") << "\n";
    EndLevel("stuck");
    done_ = true;
  }
}

// --- What the game says ---------------------------------------------------------------------

void GameDriver::OnDataLoaded() {
  // Both waiting phases measure their time from here.
  phaseStart_ = engine_.clock().realtimeSinceStartup();
  if (o_.level.empty()) {
    // Over is also where a run played by a person waits: OnInitLevelInfo accepts a level in any
    // phase and moves on to Playing.
    phase_ = o_.autoplay ? Phase::WaitHome : Phase::Over;
    return;
  }
  DataManager& data = DataManager::Instance();
  StagesAsset* stages = data.StagesAsset();
  const StagesAsset::Item stage = stages ? stages->FindStage(o_.level, 0, INT_MAX) : nullptr;
  if (!stage) {
    err_ << "makeover: no stage '" << o_.level << "' in the stage catalogue (" << DataManager::kStagesFile
         << ".json)\n";
    // Makes the exit code 1 and keeps Finish from also reporting the level as unfinished.
    failed_ = true;
    done_ = true;
    phase_ = Phase::Over;
    return;
  }
  stage->isUnlocked = true;
  data.SetCurrentStage(stage);
  if (GameUIManager* screens = FindFirst<GameUIManager>(engine_)) screens->SkipStartSplash();
  phase_ = Phase::WaitReady;
}

void GameDriver::OnInitLevelInfo(const std::any& param) {
  // The pointer form of any_cast gives null for another type instead of throwing, so an unexpected
  // payload ends in the return below.
  engine::GameObject* const* instance = std::any_cast<engine::GameObject*>(&param);
  engine::GameObject* root = instance ? *instance : nullptr;
  LevelMakeUp* level = root ? root->GetComponent<LevelMakeUp>() : nullptr;
  // Looked up only when there is no LevelMakeUp, so exactly one of level_ and hint_ is set past
  // the next check.
  Level* hint = root && !level ? root->GetComponent<Level>() : nullptr;
  if (!level && !hint) return;
  level_ = level;
  hint_ = hint;
  hintStep_ = 0;
  hintShotFrame_ = -1;
  hintStarted_ = false;
  hintIntro_ = false;
  const StagesAsset::Item stage = DataManager::Instance().CurrentStage();
  current_.stage = stage ? stage->name : root->name();
  current_.level = stage ? stage->level : 0;
  // A single level counts the whole run, as it is the whole run; a game counts each level.
  levelStartFrame_ = o_.level.empty() ? engine_.clock().frameCount() : 0;
  levelStartTime_ = o_.level.empty() ? engine_.clock().time() : 0;
  levelWallStart_ = o_.level.empty() ? Clock::now() : runStart_;
  frameMs_.clear();
  scratchCountedAt_.reset();
  finals_.clear();
  plays_.clear();
  bot_ = !o_.autoplay ? nullptr : level ? std::make_unique<Bot>(level) : std::make_unique<Bot>(hint);
  current_.clockStart = engine_.clock().time();
  current_.wallStart = WallSeconds();
  current_.cpuStart = CpuSeconds();
  // Only a level the driver asked for has a time to measure from. This must be read before the
  // phase changes on the next line.
  waitFirstFrame_ = phase_ == Phase::Asked;
  phase_ = Phase::Playing;
}

void GameDriver::OnWinLevel() {
  // EndLevel leaves the Playing phase, so a second win event for the same level is not counted.
  if (phase_ != Phase::Playing) return;
  Shoot("won");
  EndLevel("won");
  if (!o_.autoplay) return;  // a person goes on from here
  // EndLevel has already stored this level, so with three levels wanted the third win makes the
  // size 3 and ends the run.
  if (!o_.level.empty() || static_cast<int>(outcomes_.size()) >= o_.levels) done_ = true;
}

void GameDriver::OnLevelLoadFailed(const std::any& param) {
  const auto* name = std::any_cast<std::string>(&param);
  // A load failure counts only while a level is awaited; at other times it is not this run's
  // outcome.
  if (phase_ != Phase::Asked) return;
  const StagesAsset::Item stage = DataManager::Instance().CurrentStage();
  current_.stage = name ? *name : std::string();
  current_.level = stage ? stage->level : 0;
  EndLevel("not_loaded");
  if (o_.autoplay) done_ = true;
}

// --- Actions --------------------------------------------------------------------------------

bool GameDriver::PressButton(engine::Button* button) {
  if (!button || !button->gameObject()->activeInHierarchy() || !button->IsInteractable()) return false;
  if (engine::Services::Get().screen().isShowing()) return false;  // an advert takes the taps
  const auto* rect = button->gameObject()->GetComponent<engine::RectTransform>();
  if (!rect) return false;
  const engine::Rect r = rect->ScreenRect();
  const engine::Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
  Mouse(engine::RawPointerKind::MouseDown, centre);
  // Only the press goes in now; the next Tick sends the release to the same point, which completes
  // the click.
  releaseAt_ = centre;
  return true;
}

void GameDriver::AnswerOnPanel() {
  UIIngame* hud = Hud();
  const engine::CanvasGroup* panel = hud ? hud->cgSelectItem.get() : nullptr;
  if (!panel) {
    choice_ = Choice::None;
    return;
  }
  if (panel->alpha < 1 || !panel->interactable) {
    // The panel closed on this choice's answer: the level goes on, and so does the bot.
    if (choicePressed_ || paidTried_) choice_ = Choice::None;
    return;
  }
  if (releaseAt_ || choicePressed_) return;  // one press at a time, one answer per choice
  if (engine::Services::Get().screen().isShowing()) return;  // a video is on: wait for it
  const auto item = [hud](size_t i) -> const SelectItem* {
    return i < hud->btnSelectItems.size() ? hud->btnSelectItems[i].get() : nullptr;
  };
  const auto shownWithBadge = [](const SelectItem* it) {
    return it && it->gameObject()->activeInHierarchy() && it->rewardVideo && it->rewardVideo->activeSelf();
  };
  if (choice_ == Choice::Item) {
    // A badged item first; when its video did not pay (the panel is still open), the free one.
    if (!paidTried_) {
      // Runs from the last item down to index 1: with four buttons it tries 3, 2 and 1. Item 0 is
      // the free one and is left for below.
      for (size_t i = hud->btnSelectItems.size(); i-- > 1;)
        if (shownWithBadge(item(i)) && PressButton(item(i)->button.get())) {
          paidTried_ = true;
          return;
        }
      // No badged item could be pressed, which counts as tried, so later ticks go straight to the
      // free item.
      paidTried_ = true;
    }
    if (item(0) && PressButton(item(0)->button.get())) choicePressed_ = true;
    return;
  }
  // An optional step is accepted through its badged first item. If the panel is still open after
  // that, or the step is declined, the next-step button below answers; a plain confirmation uses
  // that button at once.
  if (choice_ == Choice::Optional && TakesOptional() && !paidTried_) {
    if (shownWithBadge(item(0)) && PressButton(item(0)->button.get())) {
      paidTried_ = true;
      return;
    }
  }
  if (PressButton(hud->btnNextStep.get())) choicePressed_ = true;
}

// Seed 7 with level 3 gives 10, so the optional step is taken; level 4 gives 11 and it is not. The
// same seed repeats the same choices.
bool GameDriver::TakesOptional() const { return (o_.seed + static_cast<uint64_t>(current_.level)) % 2 == 0; }

bool GameDriver::PressHomePlay() {
  // A player presses Play once the home screen stands open and nothing covers it.
  UIHome* home = FindFirst<UIHome>(engine_);
  if (!home || !home->gameObject()->activeInHierarchy() || home->state() != UIAnimStatus::IsShow) return false;
  if (const GameUIManager* screens = FindFirst<GameUIManager>(engine_))
    if (const UISplash* splash = screens->uiSplash.get(); splash && splash->gameObject()->activeInHierarchy()) return false;
  return PressButton(home->btnPlay.get());
}

// For when a pressed button makes the game load the level; Ask does the same and posts the request
// itself.
void GameDriver::WaitForLevel() {
  PrepareOutcome();
  phase_ = Phase::Asked;
}

void GameDriver::Ask() {
  PrepareOutcome();
  // Set before the post, so that a load failure reported while the event is being handled is not
  // ignored.
  phase_ = Phase::Asked;
  EventDispatcher::Instance().PostEvent(EventID::InitLevel);
}

void GameDriver::PrepareOutcome() {
  current_ = {};
  const StagesAsset::Item stage = DataManager::Instance().CurrentStage();
  if (stage) {
    current_.stage = stage->name;
    current_.level = stage->level;
  }
  // Preloaded means that the loader already holds a template whose key is the current stage's
  // name. It is read before the level is asked for.
  if (LevelManager* loader = FindFirst<LevelManager>(engine_))
    current_.preloaded = stage && LevelManager::HasTemplate(loader->nextLevel) && loader->nextLevel.key() == stage->name;
  askedAt_ = Clock::now();
}

// Closes the current level: completes its numbers, prints its JSON line, stores the outcome and
// lets go of the level and the bot. Only "won" leads to a next level.
void GameDriver::EndLevel(const std::string& result) {
  current_.result = result;
  current_.frames = engine_.clock().frameCount() - levelStartFrame_;
  current_.gameSeconds = engine_.clock().time() - levelStartTime_;
  current_.residentMbAtEnd = ResidentMb();
  current_.clockEnd = engine_.clock().time();
  current_.wallEnd = WallSeconds();
  current_.cpuEnd = CpuSeconds();
  current_.peakRssMb = PeakRssMb();
  // A level that never started has no start time of its own, and the run's start stands in for it.
  current_.wallSeconds =
      std::chrono::duration<double>(Clock::now() - (levelWallStart_ == Clock::time_point{} ? runStart_ : levelWallStart_))
          .count();
  current_.frameMsP50 = Percentile(frameMs_, 0.5);
  current_.frameMsP99 = Percentile(frameMs_, 0.99);
  // The start frame and time still belong to whatever ran before, so the differences would say
  // nothing about this level.
  if (result == "not_loaded") {
    current_.frames = 0;
    current_.gameSeconds = 0;
  }
  // Left empty when frames are not timed, so the two fields are missing from the line rather than
  // zero.
  char frameTimes[96] = "";
  if (o_.timeFrames)
    std::snprintf(frameTimes, sizeof frameTimes, ",\"frame_ms_p50\":%.3f,\"frame_ms_p99\":%.3f", current_.frameMsP50,
                  current_.frameMsP99);
  char line[512];
  std::snprintf(line, sizeof line,
                "{\"event\":\"level\",\"stage\":\"%s\",\"level\":%d,\"result\":\"%s\",\"frames\":%lld,"
                "\"game_seconds\":%.2f,\"steps\":%d,\"step\":%d%s,\"wall_seconds\":%.3f,\"peak_rss_mb\":%.1f}",
                current_.stage.c_str(), current_.level, result.c_str(), static_cast<long long>(current_.frames),
                current_.gameSeconds, current_.steps, current_.step, frameTimes, current_.wallSeconds,
                current_.peakRssMb);
  out_ << line << std::endl;
  outcomes_.push_back(current_);
  bot_.reset();
  level_ = nullptr;
  hint_ = nullptr;
  phase_ = result == "won" ? Phase::Won : Phase::Over;
  phaseStart_ = engine_.clock().realtimeSinceStartup();
}

void GameDriver::Finish(bool cutShort) {
  cutShort_ = cutShort;
  // A single level reports how far it got even when the run ended before it started.
  const bool singleNotReported = !o_.level.empty() && outcomes_.empty() && !failed_;
  // Reports a level that is still being played, and a single level that never got as far as an
  // outcome.
  if (phase_ == Phase::Playing || singleNotReported) {
    if (current_.stage.empty()) current_.stage = o_.level;
    EndLevel("unfinished");
  }
  // The summary line is for a whole game played by the bot; for a single level its own line is
  // enough.
  if (!o_.level.empty() || !o_.autoplay) return;
  char line[160];
  std::snprintf(line, sizeof line, "{\"event\":\"game\",\"levels_won\":%d,\"levels\":%d,\"game_seconds\":%.2f}",
                levelsWon(), o_.levels, engine_.clock().time());
  out_ << line << std::endl;
}

int GameDriver::levelsWon() const {
  int won = 0;
  for (const LevelOutcome& l : outcomes_) won += l.result == "won";
  return won;
}

int GameDriver::ExitCode() const {
  if (failed_) return 1;
  // Checked before the cut-short case, so a stuck or unloaded level fails the run even when it was
  // stopped early.
  for (const LevelOutcome& l : outcomes_)
    if (l.result == "stuck" || l.result == "not_loaded") return 1;
  // Without the bot, or when the run was cut short, too few wins are no failure. Otherwise the
  // wins must match the number wanted.
  if (!o_.autoplay || cutShort_) return 0;
  const int wanted = o_.level.empty() ? o_.levels : 1;
  return levelsWon() == wanted ? 0 : 1;
}

// Does nothing unless both a folder and a way to take pictures were given. Stage "Level_3" with
// label "won" is saved as Level_3_won.png; a failed save is reported and the run goes on.
void GameDriver::Shoot(const std::string& label) {
  if (!o_.screenshotDir || !o_.screenshot) return;
  const fs::path file = *o_.screenshotDir / (current_.stage + "_" + label + ".png");
  std::string why;
  if (!o_.screenshot(file, &why)) err_ << "makeover: screenshot " << file.string() << " not saved: " << why << "\n";
}

void GameDriver::Later(std::function<void()> action) { pending_.push_back(std::move(action)); }

}  // namespace lumora
