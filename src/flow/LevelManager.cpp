/*
 * Loads the current stage's level template, puts an instance in the scene and preloads the
 * template of the stage after it. InitLevel clears the old level, then either takes over the
 * preloaded template or loads one; both ways meet in InitLevel(), which falls back to a substitute
 * level a limited number of times before giving up. AfterInitLevel announces the instance and
 * later starts the preload. currentLevel and nextLevel own the loaded templates, so each handle
 * must be released once and never while the other still relies on it. Backgrounds, replay and the
 * first music start are handled here as well.
 */
#include "flow/LevelManager.h"

#include <exception>
#include <random>

#include "audio/MusicManager.h"
#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "flow/Level.h"
#include "makeup/LevelMakeUp.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Tweens.h"
#include "services/FeatureRecord.h"
#include "services/FirebaseManager.h"

namespace lumora {

using engine::Log;

namespace {

struct LevelBinding {
  EventID id;
  EventCallback (*handler)(LevelManager*);  // the handler bound to its owner
};

// Registering and removing both walk this table, so a handler added here is covered in both
// directions.
constexpr LevelBinding kLevelBindings[] = {
    {EventID::Replay, &EventCallback::Bind<&LevelManager::ReplayHandler>},
    {EventID::InitLevel, &EventCallback::Bind<&LevelManager::InitLevelHandler>},
    {EventID::ChangeBGWin, &EventCallback::Bind<&LevelManager::ChangeBGWinHandler>},
};

// Gives null both without a data manager and without a current stage, so callers need a single
// test.
StagesAsset::Item CurrentStage() {
  DataManager* data = DataManager::TryGetInstance();
  return data ? data->CurrentStage() : nullptr;
}

StagesAsset* Stages() {
  DataManager* data = DataManager::TryGetInstance();
  return data ? data->StagesAsset() : nullptr;
}

// The level a template's root carries: a makeover level or a hint-and-drag level.
engine::Component* LevelOf(engine::GameObject& root) {
  if (auto* makeover = root.GetComponent<LevelMakeUp>()) return makeover;
  return root.GetComponent<Level>();
}

void Show(engine::UIImage* image, ThumbnailManager::Picture picture) {
  // A null picture is still assigned and clears the image; only a missing image is skipped.
  if (image) image->sprite = std::move(picture);
}

}  // namespace

// --- Lifecycle ------------------------------------------------------------------------------

void LevelManager::Awake() {
  // The second argument marks the owner, and OnDestroy removes the subscription by it; without
  // that the lambda would outlive the object it captures.
  DataManager::OnDataLoaded.Add([this] { DataManager_OnLoaded(); }, this);
}

void LevelManager::OnEnable() {
  auto& bus = EventDispatcher::Instance();
  for (const LevelBinding& b : kLevelBindings) bus.RegisterListener(b.id, b.handler(this));
}

void LevelManager::Start() { engine::Addressables::Get().SetFailureHandler(&LevelManager::CustomExceptionHandler); }

void LevelManager::OnDisable() {
  auto& bus = EventDispatcher::Instance();
  for (const LevelBinding& b : kLevelBindings) bus.RemoveListener(b.id, b.handler(this));
}

void LevelManager::OnDestroy() {
  DataManager::OnDataLoaded.Remove(this);
  // During engine shutdown the handles are left alone, since the asset system may be going down as
  // well.
  if (engine::Engine* running = engine::Engine::TryGet(); running && !running->shuttingDown()) {
    Release(currentLevel);
    Release(nextLevel);
  }
}

// --- Level start ----------------------------------------------------------------------------

void LevelManager::InitLevelHandler(const std::any&) {
  ChangeBackground(false);
  EventDispatcher::Instance().PostEvent(EventID::ShowSplash, 1.0f);
  MusicManager::UnPause(2.0f);
  const StagesAsset::Item stage = CurrentStage();
  Log::Info("INIT " + (stage ? stage->name : std::string()));
  // If both handles are the same template, releasing it here would take away the one about to be
  // reused below.
  if (HasTemplate(currentLevel) && !(currentLevel == nextLevel)) Release(currentLevel);
  if (engine::Transform* parent = levelTransform.get())
    for (int i = 0; i < parent->childCount(); ++i) engine::GameObject::Destroy(parent->GetChild(i)->gameObject());
  levelInstance = nullptr;

  // The preload is used only when it belongs to the stage now current; after a replay the key
  // differs, and the template is dropped and loaded afresh.
  if (HasTemplate(nextLevel) && stage && nextLevel.key() == stage->name) {
    currentLevel = nextLevel;
    // Emptied so that the handle has one owner; otherwise OnDestroy would release the same
    // template twice.
    nextLevel = {};
    InitLevel();
    return;
  }
  Release(nextLevel);
  nextLevel = {};
  try {
    StartRoutine(LoadLevelAddressable(""));
  } catch (const std::exception& e) {
    Log::Error(std::string("oh noes we had a problem: ") + e.what());
  }
}

engine::Routine LevelManager::LoadLevelAddressable(std::string level) {
  std::string key = level;
  // An empty argument means the current stage's own template; InitLevel passes the fallback's name
  // instead.
  if (key.empty())
    if (const StagesAsset::Item stage = CurrentStage()) key = stage->name;
  // The load can outlast this component, so the callback goes through a Ref and does nothing once
  // the component is gone.
  const engine::Ref<LevelManager> self(this);
  Template load = engine::Addressables::Get().LoadAssetAsync<engine::Prefab>(key, [self](const Template& done) {
    if (LevelManager* loader = self.get()) loader->OnCompletedCurrentLevel(done);
  });
  co_await load.Wait();
}

void LevelManager::OnCompletedCurrentLevel(const Template& result) {
  if (HasTemplate(result)) {
    // Loading the same template again can give an equal handle, and releasing that would drop the
    // result just received.
    if (!(currentLevel == result)) Release(currentLevel);
    currentLevel = result;
  } else {
    const std::string why = result.error().empty() ? "nothing was loaded" : result.error();
    Log::Warning("[LevelManager] " + StageLabel() + ": the level template '" + result.key() +
                 "' is missing or refused (" + why + ")");
  }
  InitLevel();
}

void LevelManager::InitLevel() {
  if (!HasTemplate(currentLevel)) {
    // stepTry ends the circle of InitLevel, load, completion and InitLevel again that would
    // otherwise go on for as long as the fallback itself fails.
    if (stepTry >= kMaxFallbacks) {
      LevelCannotBeShown();
      return;
    }
    ++stepTry;
    Log::Warning(std::string("[LevelManager] ") + StageLabel() + ": loading " + kFallbackLevel + " in its place (try " +
                 std::to_string(stepTry) + " of " + std::to_string(kMaxFallbacks) + ")");
    StartRoutine(LoadLevelAddressable(kFallbackLevel));
    return;
  }
  engine::GameObject* copy = currentLevel.result()->Instantiate(levelTransform.get());
  engine::Component* level = copy ? LevelOf(*copy) : nullptr;
  if (!level) {
    // A template without a level of either kind at its root cannot be played: it is refused.
    Log::Warning("[LevelManager] " + StageLabel() + ": the level template '" + currentLevel.key() +
                 "' is refused (its root carries neither LevelMakeUp nor Level)");
    if (copy) engine::GameObject::Destroy(copy);
    Release(currentLevel);
    // Goes round again to reach the fallback branch, which needs the handle just released to fail
    // HasTemplate.
    InitLevel();
    return;
  }
  copy->SetName(currentLevel.key());
  // Must be set before AfterInitLevel, which announces the level through this reference.
  levelInstance = level;
  AfterInitLevel();
}

void LevelManager::LevelCannotBeShown() {
  const StagesAsset::Item stage = CurrentStage();
  Log::Error("[LevelManager] " + StageLabel() + " could not be loaded; back to the home screen");
  auto& bus = EventDispatcher::Instance();
  // InitLevelHandler raised the splash, and with no level started there is none to take it down.
  bus.PostEvent(EventID::HideSplash, true);
  bus.PostEvent(EventID::ShowHome);
  bus.PostEvent(EventID::LevelLoadFailed, stage ? stage->name : std::string());
}

void LevelManager::AfterInitLevel() {
  const StagesAsset::Item stage = CurrentStage();
  if (FirebaseManager* analytics = FirebaseManager::Instance(); analytics && stage)
    analytics->LogEvent(FEATURE_LEVEL_START(stage->level));
  // GameCoreManager unpacks this as exactly a GameObject*, so the type of the argument must not
  // change.
  if (engine::Component* level = levelInstance.get())
    EventDispatcher::Instance().PostEvent(EventID::InitLevelInfo, level->gameObject());
  const engine::Ref<LevelManager> self(this);
  engine::Tweens::DelayedCall(kAfterStartSeconds, [self] {
    LevelManager* loader = self.get();
    if (!loader) return;
    const StagesAsset::Item current = CurrentStage();
    StagesAsset* stages = Stages();
    // On the last stage a further one is made first. With 10 stages and index 9, 9 + 1 >= 10 adds
    // the eleventh, and PreloadLevel then finds index 10.
    if (current && stages && static_cast<size_t>(current->index) + 1 >= stages->list.size())
      loader->getUnlimitedLevel();
    loader->PreloadLevel();
  });
}

// --- The stage after ------------------------------------------------------------------------

std::shared_ptr<StageData> LevelManager::getUnlimitedLevel() {
  StagesAsset* stages = Stages();
  const StagesAsset::Item current = CurrentStage();
  if (!stages || !current) return nullptr;
  const auto half = static_cast<int32_t>(stages->list.size() / 2);
  // Picks from the first half of the list: 10 stages give 0 to 4. A single stage gives half 0,
  // where the range would be invalid, so index 0 is taken directly.
  const int32_t r = half > 0 ? std::uniform_int_distribution<int32_t>(0, half - 1)(StagesAsset::Rng()) : 0;
  const StagesAsset::Item source = stages->StageStatus(r);
  auto stage = std::make_shared<StageData>();
  // The new stage borrows the source's name, which is also the template key, so it loads that
  // level again under a new number.
  stage->name = source ? source->name : std::string();
  stage->id = stage->name;
  // Matches the stage's place in the list only when the current stage is the last, as the caller
  // has checked. From index 9 the new stage gets index 10 and level 11.
  stage->index = current->index + 1;
  stage->level = current->index + 2;
  // Left locked so that winning the current stage still counts as a first completion in
  // GameCoreManager.
  stage->isUnlocked = false;
  stages->list.push_back(stage);
  return stage;
}

void LevelManager::PreloadLevel() {
  const StagesAsset::Item current = CurrentStage();
  StagesAsset* stages = Stages();
  if (current && stages && static_cast<size_t>(current->index) + 1 < stages->list.size())
    StartRoutine(PreLoadLevelAddressable(current->index + 1));
}

engine::Routine LevelManager::PreLoadLevelAddressable(int32_t index) {
  StagesAsset* stages = Stages();
  const StagesAsset::Item stage = stages ? stages->StageStatus(index) : nullptr;
  // Without a stage at that index nothing is preloaded, and nextLevel stays as it was.
  if (!stage) co_return;
  const engine::Ref<LevelManager> self(this);
  Template load = engine::Addressables::Get().LoadAssetAsync<engine::Prefab>(stage->name, [self](const Template& done) {
    if (LevelManager* loader = self.get()) loader->OnCompletedNextLevel(done);
  });
  co_await load.Wait();
}

void LevelManager::OnCompletedNextLevel(const Template& result) {
  if (!HasTemplate(result)) return;  // the next InitLevel loads the stage's template itself
  if (!(nextLevel == result)) Release(nextLevel);
  nextLevel = result;
}

// --- Replay and backgrounds -----------------------------------------------------------------

void LevelManager::ReplayHandler(const std::any&) {
  // A win has normally moved the current stage on, so the level just played is one back: after
  // winning index 4 the current one is 5, and the replay returns to 4.
  const StagesAsset::Item current = CurrentStage();
  StagesAsset* stages = Stages();
  if (!current || !stages) return;
  // With the first stage current there is nothing before it: the current stage is replayed.
  if (const StagesAsset::Item previous = stages->GetCurrent(current->index - 1))
    DataManager::Instance().SetCurrentStage(previous);
  EventDispatcher::Instance().PostEvent(EventID::InitLevel);
}

void LevelManager::ChangeBackground(bool isWin) {
  DataManager* data = DataManager::TryGetInstance();
  const ThumbnailManager* pictures = data ? data->ThumbnailAsset() : nullptr;
  if (!isWin) {
    Show(bg.get(), pictures ? pictures->getGamePlayBg() : nullptr);
    // The before photo belongs to the win screen only, so a new level starts with it hidden.
    if (engine::UIImage* b = before.get()) b->gameObject()->SetActive(false);
    return;
  }
  const StagesAsset::Item stage = CurrentStage();
  const std::string key = stage ? stage->background.value_or("") : std::string();
  Show(bg.get(), pictures ? pictures->getBgByLevel(key) : nullptr);
  if (engine::UIImage* b = before.get()) {
    // The photo shows the level's own character as they came in, so it goes by the stage's
    // template (its name; a generated stage's is the template it reuses), not by the
    // background, which levels of different characters share.
    const std::string level = stage ? stage->name : std::string();
    Show(b, pictures ? pictures->getBeforeByLevel(level) : nullptr);
    b->gameObject()->SetActive(true);
  }
}

void LevelManager::ChangeBGWinHandler(const std::any&) { ChangeBackground(true); }

// --- Music and failures ---------------------------------------------------------------------

void LevelManager::DataManager_OnLoaded() {
  // The start of the music is delayed, and the Ref drops it if this component is destroyed in the
  // meantime.
  const engine::Ref<LevelManager> self(this);
  engine::Tweens::DelayedCall(kMusicDelaySeconds, [self] {
    if (!self) return;
    MusicManager::Play({}, 0, true, 0.5f, 0);
  });
}

void LevelManager::CustomExceptionHandler(const engine::AddressableFailure& failure) {
  // A current level that fails to load is already logged with its key in OnCompletedCurrentLevel,
  // so this kind is not logged again.
  if (failure.kind == engine::AddressableFailure::Kind::InvalidKey) return;
  Log::Info(failure.message);
}

// --- Helpers --------------------------------------------------------------------------------

void LevelManager::Release(Template& t) {
  // The test lets callers pass an empty handle, such as a nextLevel that was never loaded.
  if (t.valid()) engine::Addressables::Get().Release(t);
}

std::string LevelManager::StageLabel() const {
  const StagesAsset::Item stage = CurrentStage();
  if (!stage) return "no current stage";
  return "stage " + stage->name + " (level " + std::to_string(stage->level) + ")";
}

}  // namespace lumora
