/*
 * Turns bus events into the progress of the level being played. One table lists the events and
 * their handlers, and both registering and removing walk it. The start, instance and win handlers
 * share the times, isWin and currentLevel, so a win is measured against the latest InitLevel.
 * WinHandling then changes the stage data, queues the changed stages for update and saves once at
 * the end.
 */
#include "flow/GameCoreManager.h"

#include <string>

#include "audio/VibrateManager.h"
#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Engine.h"
#include "services/AppsflyerHelper.h"
#include "services/FeatureRecord.h"
#include "services/FirebaseManager.h"

namespace lumora {

namespace {

struct CoreBinding {
  EventID id;
  EventCallback (*handler)(GameCoreManager*);  // the handler bound to its owner
};

// Registration order matters to other Normal-tier listeners of the same events.
constexpr CoreBinding kCoreBindings[] = {
    {EventID::InitLevel, &EventCallback::Bind<&GameCoreManager::InitLevelHandler>},
    {EventID::InitLevelInfo, &EventCallback::Bind<&GameCoreManager::InitLevelInfoHandler>},
    {EventID::WinLevel, &EventCallback::Bind<&GameCoreManager::WinLevelHandler>},
    {EventID::ShowListLevel, &EventCallback::Bind<&GameCoreManager::ShowPopup>},
    {EventID::HideListLevel, &EventCallback::Bind<&GameCoreManager::HidePopup>},
    {EventID::ShowSetting, &EventCallback::Bind<&GameCoreManager::ShowPopup>},
    {EventID::HideSetting, &EventCallback::Bind<&GameCoreManager::HidePopup>},
};

engine::LocalDateTime Now() { return engine::Engine::Get().clock().localNow(); }

}  // namespace

void GameCoreManager::OnEnable() {
  auto& bus = EventDispatcher::Instance();
  for (const CoreBinding& b : kCoreBindings) bus.RegisterListener(b.id, b.handler(this));
}

void GameCoreManager::OnDisable() {
  // The callbacks are bound anew here, so removal works by an equal binding of method and owner,
  // not by a kept handle.
  auto& bus = EventDispatcher::Instance();
  for (const CoreBinding& b : kCoreBindings) bus.RemoveListener(b.id, b.handler(this));
}

void GameCoreManager::InitLevelHandler(const std::any&) {
  startTime = Now();
  isWin = false;
}

void GameCoreManager::InitLevelInfoHandler(const std::any& param) {
  // The pointer form of any_cast gives null for another type instead of throwing, so the event
  // must carry exactly a GameObject*.
  engine::GameObject* const* instance = std::any_cast<engine::GameObject*>(&param);
  currentLevel = instance && *instance ? (*instance)->GetComponent<LevelMakeUp>() : nullptr;
}

void GameCoreManager::WinLevelHandler(const std::any&) {
  finishTime = Now();
  if (isWin) return;  // a second win of the same level changes no progress
  WinHandling();
  isWin = true;
}

void GameCoreManager::WinHandling() {
  DataManager& data = DataManager::Instance();
  StagesAsset* stages = data.StagesAsset();
  const StagesAsset::Item current = data.CurrentStage();
  if (!stages || !current) return;

  data.needUpdateLevel.push_back(current->index);
  current->saveStep.emplace();  // the finished level starts from its first step next time
  const StagesAsset::Item next = stages->GetNext(current->index);
  // This has to be tested before the unlock below, since a locked next stage is the only sign of a
  // first completion. With no next stage nothing is reported.
  if (next && !next->isUnlocked) {
    // The first completion of this stage.
    const std::string level = std::to_string(current->level);
    if (FirebaseManager* analytics = FirebaseManager::Instance())
      analytics->LogEvent(FEATURE_LEVEL_COMPLETE(current->level, finishTime.seconds - startTime.seconds));
    AppsflyerHelper::Log(AppsflyerHelper::eventId::af_level_achieved, "level", level);
  }
  ++current->successCount;
  if (next) {
    next->isUnlocked = true;
    data.SetCurrentStage(next);
  }
  // Read again because the current stage may have moved: winning index 4 with 5 after it queues 4
  // and then 5. Without a next stage the same index is queued twice.
  if (const StagesAsset::Item now = data.CurrentStage()) data.needUpdateLevel.push_back(now->index);
  data.Save();
  VibrateManager::Haptic();
}

void GameCoreManager::ShowPopup(const std::any&) {
  numberOfPopup += 1.0f;
  // With two popups open, closing one leaves 1, so the level still counts as covered.
  SetPopup(numberOfPopup > 0);
}

void GameCoreManager::HidePopup(const std::any&) {
  numberOfPopup -= 1.0f;
  SetPopup(numberOfPopup > 0);
}

void GameCoreManager::SetPopup(bool isPopup) {
  // A hint-and-drag level has no LevelMakeUp, so currentLevel is empty for it and the call ends
  // here.
  if (LevelMakeUp* level = currentLevel.get()) level->SetPopup(isPopup);
}

}  // namespace lumora
