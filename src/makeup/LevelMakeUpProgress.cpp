// Saving completed steps and replaying them when the stage is started again, item choices
// and the optional (special) step with the run of steps it halves.
#include <algorithm>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/EventDispatcher.h"
#include "data/StageData.h"
#include "makeup/LevelMakeUp.h"
#include "model/LevelServices.h"
#include "model/MakeupStepInfo.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tweens.h"

namespace lumora {

namespace {

constexpr float kSwapConfirmDelay = 1.5f;  // a swapped item is shown this long before asking again

// Reads the argument of a bus event; false (logged) when it is of another kind.
template <class T>
bool ReadArgument(const std::any& param, const char* handler, T& out) {
  if (!param.has_value()) return false;
  if (const T* value = std::any_cast<T>(&param)) {
    out = *value;
    return true;
  }
  engine::Log::Warning(std::string("[LevelMakeUp] ") + handler + ": unexpected argument of type " +
                       param.type().name());
  return false;
}

}  // namespace

// --- Saving ---------------------------------------------------------------------------------

void LevelMakeUp::SaveStep() {
  if (isSetup) return;  // replaying saved steps records nothing new
  const MakeupStepData* step = CurrentStepData();
  std::shared_ptr<StageData> stage = LevelServices::CurrentStage();
  if (!step || !stage) return;
  if (!stage->saveStep) stage->saveStep.emplace();
  stage->saveStep->push_back(StageStepData{currentStep, static_cast<int32_t>(step->makeupStep)});
  LevelServices::SaveGameData();
}

// --- Replaying ------------------------------------------------------------------------------

engine::Routine LevelMakeUp::LoadSteps() {
  co_await engine::WaitEndOfFrame();
  std::vector<StageStepData> saved;
  if (std::shared_ptr<StageData> stage = LevelServices::CurrentStage(); stage && stage->saveStep)
    saved = *stage->saveStep;
  if (saved.empty()) {
    gameState = GameState::NONE;
    isSetup = false;
    co_return;
  }
  const auto count = [this] { return static_cast<int32_t>(stepDatas.size()); };

  // The special step: taken if its entry is there; skipped if later steps were saved without it.
  int32_t lastSpecial = -1;
  for (int32_t i = 0; i < count(); ++i) {
    const MakeupStepData& step = stepDatas[static_cast<size_t>(i)];
    if (!step.specialStep) continue;
    lastSpecial = i;
    for (const StageStepData& e : saved)
      if (e.index == i && e.step == static_cast<int32_t>(step.makeupStep)) isContinueSpecialStep = true;
  }
  if (lastSpecial >= 0 && !isContinueSpecialStep) {
    int32_t largest = 0;
    for (const StageStepData& e : saved) largest = std::max(largest, e.index);
    if (largest >= lastSpecial) MoveStepToEnd(lastSpecial);
  }

  for (const StageStepData& e : saved) {
    currentStep = e.index;
    const MakeupStepData* step = CurrentStepData();
    if (!step) {
      engine::Log::Warning("[LevelMakeUp] " + name() + ": saved step " + std::to_string(e.index) +
                           " is past the end of the level; skipped");
      continue;
    }
    if (static_cast<int32_t>(step->makeupStep) != e.step) continue;
    if (step->mainSubStep) HandleMainSubStep();
    co_await LoadStep();
    co_await engine::WaitEndOfFrame();
  }

  // Continue after the last saved step, past the whole item choice it may belong to. After a
  // main sub step the kept steps of its run that follow are still to be played (the run was
  // halved once, above), so play goes on with the next of them.
  currentStep = std::clamp(saved.back().index, 0, std::max(count() - 1, 0));
  if (const MakeupStepData* last = CurrentStepData(); last && last->multipleStep) {
    const MakeupStep choice = last->makeupStep;
    while (currentStep + 1 < count() && stepDatas[static_cast<size_t>(currentStep + 1)].multipleStep &&
           stepDatas[static_cast<size_t>(currentStep + 1)].makeupStep == choice)
      ++currentStep;
  }

  gameState = GameState::FINAL;
  changeState = true;
  if (currentStep + 1 < count())
    co_await SetupNextStep(false);
  else
    co_await HandleWin();
  isSetup = false;
}

engine::Routine LevelMakeUp::LoadStep() {
  co_await SetupNormalStep();
  co_await DisplayIntro(true);
  if (const MakeupStepData* step = CurrentStepData()) {
    const std::vector<engine::Ref<MakeupStepInfo>> zones = step->stepInfo;
    for (const auto& zone : zones) co_await ToolNormalSetup(zone);
  }
  SwitchState(GameState::FINAL);
  co_await DisplayFinal(true);
}

// --- The special step's run -----------------------------------------------------------------

void LevelMakeUp::HandleMainSubStep() {
  const MakeupStepData* step = CurrentStepData();
  if (!step) return;
  const MakeupStep m = step->makeupStep;
  // A run is halved once. The kept steps that follow the first are reached as main sub steps
  // again; halving the shrunk run once more would drop steps the player still has to play.
  if (std::find(halvedRuns_.begin(), halvedRuns_.end(), m) != halvedRuns_.end()) return;
  halvedRuns_.push_back(m);
  int32_t n = 0;
  int32_t first = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(stepDatas.size()); ++i) {
    if (stepDatas[static_cast<size_t>(i)].makeupStep != m) continue;
    if (first < 0) first = i;
    ++n;
  }
  currentStep = first;
  const int32_t h = n / 2;
  int32_t from = 0, to = 0;  // indexes [from, to) leave the list
  if (isContinueSpecialStep) {
    from = first + h;
    to = first + n;
  } else if (n >= 2) {
    from = first;
    to = first + h;
  }
  to = std::min(to, static_cast<int32_t>(stepDatas.size()));
  if (from >= to) return;
  // The dropped steps' spots (wrinkles shown from the start) go with them: no step of this
  // playthrough will treat them, so they must not stay on the face to the end.
  std::vector<engine::Ref<MakeupStepInfo>> dropped;
  for (int32_t i = from; i < to; ++i)
    for (const auto& zone : stepDatas[static_cast<size_t>(i)].stepInfo)
      if (zone && zone->hideScratch) dropped.push_back(zone);
  stepDatas.erase(stepDatas.begin() + from, stepDatas.begin() + to);
  for (const auto& zone : dropped) {
    const bool kept = std::any_of(stepDatas.begin(), stepDatas.end(), [&](const MakeupStepData& other) {
      return std::find(other.stepInfo.begin(), other.stepInfo.end(), zone) != other.stepInfo.end();
    });
    if (!kept) zone->gameObject()->SetActive(false);
  }
}

// --- Item choices ---------------------------------------------------------------------------

void LevelMakeUp::ChooseItemHandler(const std::any& param) {
  int32_t a = 0;
  if (!ReadArgument(param, "ChooseItem", a)) return;
  if (currentMultipleStep == 0) {
    const int32_t chosen = currentStep + a;
    if (chosen < 0 || chosen >= static_cast<int32_t>(stepDatas.size())) {
      engine::Log::Warning("[LevelMakeUp] ChooseItem: no item " + std::to_string(a) + " at step " +
                           std::to_string(currentStep));
      return;
    }
    currentMultipleStep = currentStep;
    currentStep = chosen;
    StartRoutine(SetupNormalStep());
    return;
  }
  // A swap while confirming: the other item's look replaces this one's, nothing is replayed.
  const int32_t chosen = currentMultipleStep + a;
  if (chosen < 0 || chosen >= static_cast<int32_t>(stepDatas.size())) {
    engine::Log::Warning("[LevelMakeUp] ChooseItem: no item " + std::to_string(a) + " in the choice at step " +
                         std::to_string(currentMultipleStep));
    return;
  }
  // The item shown so far is replaced as a whole (its paint too, not only its hideScratch
  // zones), and the new item shows its finished look at once.
  if (currentStep >= 1) {
    if (const MakeupStepData* step = CurrentStepData())
      for (const auto& zone : step->stepInfo)
        if (zone) zone->gameObject()->SetActive(false);
  }
  currentStep = chosen;
  const MakeupStepData& item = stepDatas[static_cast<size_t>(currentStep)];
  for (const auto& ref : item.stepInfo)
    if (MakeupStepInfo* zone = ref.get()) {
      zone->gameObject()->SetActive(true);
      ShowTreatedLook(item, *zone);
    }
  SlotChange::ApplyAll(item.changeSlot, character.get());
  engine::Tweens::DelayedCall(kSwapConfirmDelay, [] {
    EventDispatcher::Instance().PostEvent(EventID::RequestConfirmItem);
  }).SetTarget(this);
}

void LevelMakeUp::ConfirmItemHandler(const std::any& /*param*/) {
  gameState = GameState::FINAL;
  SaveStep();
  currentMultipleStep = 0;
  const MakeupStepData* step = CurrentStepData();
  const auto count = static_cast<int32_t>(stepDatas.size());
  int32_t next = -1;
  if (step) {
    for (int32_t i = currentStep + 1; i < count; ++i) {
      if (stepDatas[static_cast<size_t>(i)].makeupStep != step->makeupStep) {
        next = i;
        break;
      }
    }
  }
  if (next >= 0) {
    currentStep = next - 1;
    StartRoutine(SetupNextStep(false));
  } else {
    currentStep = count;
    StartRoutine(HandleWin());
  }
}

void LevelMakeUp::ConfirmMainItemHandler(const std::any& param) {
  bool unlocked = false;
  if (!ReadArgument(param, "ConfirmMainItem", unlocked)) return;
  if (unlocked) {
    isContinueSpecialStep = true;
    StartRoutine(SetupNormalStep());
    return;
  }
  if (IsLastStep()) {
    StartRoutine(HandleWin());
    return;
  }
  MoveStepToEnd(currentStep);
  isContinueSpecialStep = false;
  const MakeupStepData* step = CurrentStepData();
  if (step && step->multipleStep)
    OpenItemChoice();
  else
    StartRoutine(SetupNormalStep());
}

}  // namespace lumora
