// The makeover level's state machine, per-frame dispatch and the flow of one step: setup,
// intro, final, moving on and the win sequence.
#include "makeup/LevelMakeUp.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "model/LevelServices.h"
#include "model/MakeupStepInfo.h"
#include "model/SelectItemInfo.h"
#include "model/Util.h"
#include "platform/log/Log.h"
#include "platform/physics2d/Bounds2D.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"
#include "platform/render/SkeletonRenderer.h"
#include "platform/skeleton/SkeletonComponent.h"
#include "platform/skeleton/SkeletonMesh.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/tween/Tweens.h"
#include "play/DragDrop.h"

namespace lumora {

namespace {

constexpr float kZoomSecondsPerUnit = 0.3f;  // camera zoom speed: |c - t| x 0.3 s
constexpr float kSetupPause = 0.3f;          // before and after the level setup
constexpr float kShowerFinalWait = 1.0f;     // the shower's water runs off before the final
constexpr float kInterstitialWait = 2.0f;    // the HUD shows a between-step advert meanwhile
constexpr float kFadeSeconds = 1.0f;         // each half of the win fade

void SetShown(const engine::Ref<MakeupStepInfo>& zone, bool shown) {
  if (MakeupStepInfo* z = zone.get()) z->gameObject()->SetActive(shown);
}

void SetShown(DragDrop* tool, bool shown) {
  if (tool) tool->gameObject()->SetActive(shown);
}

float DurationOf(const std::shared_ptr<const engine::AnimationReference>& anim) {
  return anim ? anim->duration() : 0.0f;
}

// Starts every animation of the list on its skeleton; returns the longest duration.
float PlayAll(const std::vector<MakeupAnimation>& anims, bool skip) {
  float longest = 0;
  for (const MakeupAnimation& a : anims) {
    Util::DisplaySpineAnim(a.animation.get(), a.spine.get(), a.isLoop, 1, skip);
    longest = std::max(longest, DurationOf(a.animation));
  }
  return longest;
}

constexpr float kFitMargin = 0.2f;  // world units kept free around what a step shows

// The object is shown once `root` is: every object from it up to (not including) root is on.
bool ShownWith(const engine::GameObject* go, const engine::GameObject* root) {
  for (; go && go != root; go = go->transform().parent() ? go->transform().parent()->gameObject() : nullptr)
    if (!go->activeSelf()) return false;
  return true;
}

// Grows `box` by what the renderers below `root` draw in the world (moved by `shift`); a scratch
// mask counts with its whole picture, also while nothing of it is painted in.
void AddDrawn(engine::GameObject& root, engine::Vector2 shift, engine::Bounds2D& box, bool& any) {
  auto add = [&](engine::Vector2 p) {
    p = {p.x + shift.x, p.y + shift.y};
    if (!any) box = {p, p};
    box.Encapsulate(p);
    any = true;
  };
  // A skeleton draws nothing while hidden (a tool waits hidden for its fall): its pose does.
  for (const engine::SkeletonComponent* skeleton : root.GetComponentsInChildren<engine::SkeletonComponent>(true)) {
    if (!ShownWith(skeleton->gameObject(), &root) || !skeleton->Skeleton()) continue;
    std::vector<engine::SkeletonMeshPart> parts;
    engine::SkeletonMesh::Build(skeleton->CollectPose(), parts);
    for (const engine::SkeletonMeshPart& part : parts)
      for (const engine::Vector2& p : part.positions) add(p);
  }
  for (engine::Renderer* renderer : root.GetComponentsInChildren<engine::Renderer>(true)) {
    if (!ShownWith(renderer->gameObject(), &root) || !renderer->enabled()) continue;
    if (dynamic_cast<const engine::SkeletonRenderer*>(renderer)) continue;  // counted by its pose above
    if (const auto* mask = dynamic_cast<const engine::ScratchMask*>(renderer)) {
      engine::Vector2 corners[4];
      mask->WorldCorners(corners);
      for (const engine::Vector2& c : corners) add(c);
      continue;
    }
    engine::DrawList drawn;
    renderer->Draw(drawn);
    for (const engine::DrawCommand& c : drawn.commands()) {
      if (c.screenSpace) continue;
      if (c.kind == engine::DrawCommand::Kind::Text) {
        add({c.text.rect.x, c.text.rect.y});
        add({c.text.rect.x + c.text.rect.width, c.text.rect.y + c.text.rect.height});
      }
      for (const engine::Vertex& v : c.vertices) add(v.position);
    }
  }
}

// What a step puts before the player: its tool at home and its zones (their pictures and the
// points to reach). False when it shows nothing.
bool StepBounds(const MakeupStepData& step, engine::Bounds2D& box) {
  bool any = false;
  if (DragDrop* tool = step.tool.get()) {
    const engine::Vector3 at = tool->transform()->position();
    const engine::Vector2 shift{tool->originPos.x - at.x, tool->originPos.y - at.y};
    AddDrawn(*tool->gameObject(), shift, box, any);
    if (const auto* collider = tool->gameObject()->GetComponent<engine::Collider2D>()) {  // where it is taken
      const engine::Bounds2D b = collider->bounds();
      for (engine::Vector2 p : {b.min, b.max}) {
        p = {p.x + shift.x, p.y + shift.y};
        if (!any) box = {p, p};
        box.Encapsulate(p);
        any = true;
      }
    }
  }
  for (const auto& ref : step.stepInfo) {
    MakeupStepInfo* zone = ref.get();
    if (!zone || !zone->gameObject()->activeInHierarchy()) continue;
    AddDrawn(*zone->gameObject(), {}, box, any);
    if (engine::Transform* target = zone->target.get()) {
      const engine::Vector3 p = target->position();
      if (!any) box = {{p.x, p.y}, {p.x, p.y}};
      box.Encapsulate({p.x, p.y});
      any = true;
    }
  }
  return any;
}

// Hides the zones of `step` marked hideScratch, but none that `keep` holds.
void HideScratchZones(const MakeupStepData& step, const MakeupStepData* keep = nullptr) {
  for (const auto& zone : step.stepInfo)
    if (zone && zone->hideScratch &&
        (!keep || std::find(keep->stepInfo.begin(), keep->stepInfo.end(), zone) == keep->stepInfo.end()))
      SetShown(zone, false);
}

}  // namespace

// --- Lifecycle ------------------------------------------------------------------------------

void LevelMakeUp::OnEnable() {
  auto& bus = EventDispatcher::Instance();
  bus.RegisterListener(EventID::HideSplash, EventCallback::Bind<&LevelMakeUp::HideSplashHandler>(this));
  bus.RegisterListener(EventID::WinDraw, EventCallback::Bind<&LevelMakeUp::WinDrawHandler>(this));
  bus.RegisterListener(EventID::ChooseItem, EventCallback::Bind<&LevelMakeUp::ChooseItemHandler>(this));
  bus.RegisterListener(EventID::ConfirmItem, EventCallback::Bind<&LevelMakeUp::ConfirmItemHandler>(this));
  bus.RegisterListener(EventID::ConfirmMainItem, EventCallback::Bind<&LevelMakeUp::ConfirmMainItemHandler>(this));
}

void LevelMakeUp::OnDisable() {
  auto& bus = EventDispatcher::Instance();
  bus.RemoveListener(EventID::HideSplash, EventCallback::Bind<&LevelMakeUp::HideSplashHandler>(this));
  bus.RemoveListener(EventID::WinDraw, EventCallback::Bind<&LevelMakeUp::WinDrawHandler>(this));
  bus.RemoveListener(EventID::ChooseItem, EventCallback::Bind<&LevelMakeUp::ChooseItemHandler>(this));
  bus.RemoveListener(EventID::ConfirmItem, EventCallback::Bind<&LevelMakeUp::ConfirmItemHandler>(this));
  bus.RemoveListener(EventID::ConfirmMainItem, EventCallback::Bind<&LevelMakeUp::ConfirmMainItemHandler>(this));
}

void LevelMakeUp::Start() {
  if (engine::Camera* camera = LevelServices::MainCamera()) {
    levelStartOrtho_ = camera->orthographicSize;
    hasStartOrtho_ = true;
  }
  StartRoutine(SetupLevel());
  SoundManager::StopBattle();
}

void LevelMakeUp::Update() {
  if (currentStep <= static_cast<int32_t>(stepDatas.size()) - 1 && !isSetup) HandleState();
  HandleHint();
}

void LevelMakeUp::SetPopup(bool /*_isPopup*/) {}

MakeupStepData* LevelMakeUp::CurrentStepData() {
  if (currentStep < 0 || currentStep >= static_cast<int32_t>(stepDatas.size())) return nullptr;
  return &stepDatas[static_cast<size_t>(currentStep)];
}

bool LevelMakeUp::IsLastStep() const { return currentStep == static_cast<int32_t>(stepDatas.size()) - 1; }

bool LevelMakeUp::IsSpecialStepPlayedLast() const {
  return IsLastStep() && hasSpecialStep && stepDatas[static_cast<size_t>(currentStep)].specialStep;
}

// --- State machine --------------------------------------------------------------------------

void LevelMakeUp::SwitchState(GameState state) {
  const auto requested = static_cast<int32_t>(state);
  if (state == GameState::NONE || state == GameState::PAUSE || requested < 1 || requested > 4) {
    gameState = state;
    return;
  }
  bool allowed = false;
  switch (state) {
    case GameState::INTRO:
      allowed = gameState == GameState::NONE || gameState == GameState::FINAL;
      break;
    case GameState::IDLE:
      allowed = gameState == GameState::INTRO || gameState == GameState::ACTION;
      break;
    case GameState::ACTION:
      allowed = gameState == GameState::IDLE;
      break;
    case GameState::FINAL:
      allowed = gameState == GameState::IDLE;
      break;
    default:
      break;
  }
  if (!allowed) {
    engine::Log::Warning("[STATE] ERROR: " + std::string(ToString(gameState)) + " to " + std::string(ToString(state)));
    return;
  }
  if (state == GameState::FINAL) {
    if (const MakeupStepData* step = CurrentStepData(); step && !step->multipleStep) SaveStep();
  }
  gameState = state;
}

void LevelMakeUp::HandleState() {
  if (changeState) return;
  MakeupStepData* step = CurrentStepData();
  if (!step) return;
  switch (gameState) {
    case GameState::FINAL:
      actionInScratch = false;
      HandleSound(GameState::FINAL, 0);
      changeState = true;
      StartRoutine(DisplayFinal(false));
      break;
    case GameState::INTRO:
      changeState = true;
      finishState = false;
      StartRoutine(DisplayIntro(false));
      break;
    case GameState::IDLE:
      if (finishState) {
        SwitchState(GameState::FINAL);
        if (DragDrop* tool = step->tool.get()) {
          tool->isLock = true;
          if (engine::Transform* first = tool->transform()->GetChild(0)) first->gameObject()->SetActive(false);
        }
        break;
      }
      switch (step->makeupStepType) {
        case MakeupStepType::DRAG:
          ZonePassDrag(*step);
          break;
        case MakeupStepType::ERASE:
          ZonePassErase(*step);
          break;
        case MakeupStepType::RESTORE:
          ZonePassRestore(*step);
          break;
        case MakeupStepType::AUTO:
          ZonePassAuto(*step);
          break;
        case MakeupStepType::DRAW:
          ZonePassDraw(*step);
          break;
      }
      break;
    default:
      break;
  }
}

// --- Setup ----------------------------------------------------------------------------------

engine::Routine LevelMakeUp::SetupLevel() {
  co_await engine::WaitSeconds(kSetupPause);
  for (const MakeupStepData& step : stepDatas) {
    if (DragDrop* tool = step.tool.get()) {
      tool->isLock = true;
      SetShown(tool, false);
    }
    for (const auto& zone : step.stepInfo) {
      if (!zone) continue;
      if (step.isHideFirst && zone->hideFirst) SetShown(zone, false);
      if (engine::ScratchMask* mask = zone->sc.get()) mask->inputEnabled = false;
    }
  }
  co_await SetupStep();
  co_await LoadSteps();
  co_await engine::WaitSeconds(kSetupPause);
  EventDispatcher::Instance().PostEvent(EventID::HideSplash, true);
}

engine::Routine LevelMakeUp::SetupNextStep(bool skip) {
  if (LevelServices::IsTimeToShowAds() && !skip &&
      (LevelServices::InterstitialIsReady() || LevelServices::BackfillInterstitialIsReady())) {
    EventDispatcher::Instance().PostEvent(EventID::ShowInterBetweenStep);
    co_await engine::WaitSeconds(kInterstitialWait);
  }
  ++currentStep;
  MakeupStepData* step = CurrentStepData();
  if (!step) {
    engine::Log::Error("[LevelMakeUp] " + name() + ": no step " + std::to_string(currentStep) + " to move on to");
    co_return;
  }
  if (step->multipleStep) {
    OpenItemChoice();
    co_return;
  }
  if (step->specialStep) {
    HideScratchZones(*step);
    EventDispatcher::Instance().PostEvent(EventID::SelectMainItem, SelectItemInfo{step->makeupStep, 1});
    co_return;
  }
  if (step->mainSubStep) HandleMainSubStep();
  co_await SetupNormalStep();
}

engine::Routine LevelMakeUp::SetupNormalStep() {
  co_await SetupStep();
  changeState = false;
  SwitchState(GameState::INTRO);
}

void LevelMakeUp::SetZoneList(int32_t step, std::vector<engine::Ref<MakeupStepInfo>> zones) {
  MakeupStepData& data = stepDatas[static_cast<size_t>(step)];
  if (data.zoneListShare) {
    for (MakeupStepData& other : stepDatas)
      if (other.zoneListShare == data.zoneListShare) other.stepInfo = zones;
  }
  data.stepInfo = std::move(zones);
}

void LevelMakeUp::ShareZones(int32_t step, int32_t previous) {
  MakeupStepData& prev = stepDatas[static_cast<size_t>(previous)];
  if (!prev.zoneListShare) prev.zoneListShare = std::make_shared<const int>(previous);
  MakeupStepData& data = stepDatas[static_cast<size_t>(step)];
  data.zoneListShare = prev.zoneListShare;
  data.stepInfo = prev.stepInfo;
}

engine::Routine LevelMakeUp::SetupStep() {
  MakeupStepData* step = CurrentStepData();
  if (!step) co_return;
  // Zones taken over from the step before keep what the player did there: the cushion goes
  // over the foundation just laid, it does not wipe it and paint it again.
  std::vector<engine::Ref<MakeupStepInfo>> takenOver;
  if (step->makeupStepCopy != MakeupStep::NONE) {
    if (currentStep == 0) {
      engine::Log::Error("[LevelMakeUp] " + name() + ": step 0 copies the zones of a step before it; it keeps its own");
    } else {
      const bool cushion = step->makeupStep == MakeupStep::CUSHION;
      const std::vector<engine::Ref<MakeupStepInfo>> own = step->stepInfo;
      const engine::Ref<MakeupStepInfo> pattern = own.empty() ? nullptr : own.front();
      ShareZones(currentStep, currentStep - 1);
      step = CurrentStepData();
      takenOver = step->stepInfo;
      const MakeupStepInfo* t = pattern.get();
      for (const auto& ref : step->stepInfo) {
        MakeupStepInfo* zone = ref.get();
        if (!zone || !t) continue;
        if (!zone->makeupAnimation.empty() && !t->makeupAnimation.empty())
          zone->makeupAnimation.front().animation = t->makeupAnimation.front().animation;
        zone->distance = t->distance;
        zone->ratio = t->ratio;
        zone->isFinish = false;
        if (zone->sc && t->sc) zone->sc->mode = t->sc->mode;
      }
      if (!t)
        engine::Log::Warning("[LevelMakeUp] " + name() + ": copying step " + std::to_string(currentStep) +
                             " has no zone of its own to copy from");
      if (cushion) {
        std::vector<engine::Ref<MakeupStepInfo>> joined = step->stepInfo;
        joined.insert(joined.end(), own.begin(), own.end());
        SetZoneList(currentStep, std::move(joined));
      }
    }
  }
  for (const auto& ref : step->stepInfo) {
    if (MakeupStepInfo* zone = ref.get()) {
      zone->gameObject()->SetActive(true);
      zone->isFinish = false;
    }
  }
  const bool erase = step->makeupStepType == MakeupStepType::ERASE;
  const bool restore = step->makeupStepType == MakeupStepType::RESTORE;
  const auto isTakenOver = [&takenOver](const engine::Ref<MakeupStepInfo>& ref) {
    return std::find(takenOver.begin(), takenOver.end(), ref) != takenOver.end();
  };
  // A wiped picture still fading from the step before is wiped now, before this step looks at it.
  for (const auto& ref : step->stepInfo)
    if (MakeupStepInfo* zone = ref.get())
      if (engine::ScratchMask* mask = zone->sc.get()) engine::Tweens::CompleteTarget(mask);
  if (step->makeupStepType == MakeupStepType::DRAG) {
    // A drag zone's picture under a mask (lashes, a foam puff) is what treating it adds: it
    // starts hidden and shows when the tool has treated the zone.
    for (const auto& ref : step->stepInfo)
      if (MakeupStepInfo* zone = ref.get())
        if (engine::ScratchMask* mask = zone->sc.get()) {
          mask->inputEnabled = false;
          mask->mode = engine::ScratchMode::Restore;
          if (!isTakenOver(ref)) mask->Clear();
        }
  } else if (erase || restore) {
    for (const auto& ref : step->stepInfo) {
      MakeupStepInfo* zone = ref.get();
      if (!zone) continue;
      engine::ScratchMask* mask = zone->sc.get();
      if (!mask) {
        engine::Log::Warning("[LevelMakeUp] " + name() + ": zone " + zone->name() + " of step " +
                             std::to_string(currentStep) + " has no scratch mask; it counts as done");
        continue;
      }
      mask->inputEnabled = false;
      // Painting paints in (restore mode) and wiping wipes away (erase mode), also over a zone
      // taken over, which starts from the look it has.
      mask->mode = erase ? engine::ScratchMode::Restore : engine::ScratchMode::Erase;
      if (isTakenOver(ref))
        continue;
      if (erase)
        mask->Clear();
      else
        mask->Fill();
    }
  }
  totalChange = 0;
  if (DragDrop* tool = step->tool.get()) tool->isLock = true;
  co_await engine::WaitEndOfFrame();
}

// --- Intro and final ------------------------------------------------------------------------

float LevelMakeUp::ZoomCamera(float zoom, const MakeupStepData* step) {
  engine::Camera* camera = LevelServices::MainCamera();
  if (!camera) {
    engine::Log::Warning("[LevelMakeUp] " + name() + ": no main camera to zoom");
    return 0;
  }
  if (!hasStartOrtho_) {
    levelStartOrtho_ = camera->orthographicSize;
    hasStartOrtho_ = true;
  }
  const float current = camera->orthographicSize;
  const float base = LevelServices::OriginOrthoByScreen(levelStartOrtho_);
  // The zoom counts from the level's frame, which on a tablet is closer in than the base view.
  float target = LevelServices::FrameOrthoByScreen(base) / zoom;
  // A step zooms in only as far as its tool and every zone stay in view on this screen (a
  // tall phone is narrow, and the HUD covers its top and bottom), never further out than the
  // base view.
  engine::Bounds2D shown;
  if (step && target < base && StepBounds(*step, shown)) {
    const engine::Vector3 eye = camera->transform()->position();
    const float aspect = std::max(camera->aspect(), 0.01f);
    const float side = std::max(shown.max.x - eye.x, eye.x - shown.min.x) + kFitMargin;
    const float needed = std::max({side / aspect, (shown.max.y - eye.y + kFitMargin) / (1 - 2 * kHudTopShare),
                                   (eye.y - shown.min.y + kFitMargin) / (1 - 2 * kHudBottomShare)});
    target = std::max(target, std::min(base, needed));
  }
  const float seconds = std::fabs(current - target) * kZoomSecondsPerUnit;
  engine::Tweens::To(camera, &camera->orthographicSize, target, seconds);
  return seconds;
}

engine::Routine LevelMakeUp::DisplayIntro(bool skip) {
  if (!CurrentStepData()) co_return;
  if (!skip) co_await engine::WaitSeconds(ZoomCamera(CurrentStepData()->zoomIn, CurrentStepData()));

  MakeupStepData* step = CurrentStepData();
  if (!step) co_return;
  SlotChange::ApplyAll(step->changeSlotBefore, character.get());
  if (!step->introAnimData.empty()) {
    const float longest = PlayAll(step->introAnimData, skip);
    if (!step->passTimeIntro && !skip) co_await engine::WaitSeconds(longest);
  }

  step = CurrentStepData();
  if (!step) co_return;
  // The step before leaves (hideScratch), except the zones this step took over from it.
  if (currentStep > 0) HideScratchZones(stepDatas[static_cast<size_t>(currentStep - 1)], step);
  engine::Ref<DragDrop> tool = step->tool;
  // The step takes its tool: whatever an earlier step left running on it ends here. A step
  // that used the same tool is still flying it away and has its hide pending; both would pull
  // the tool out of this step's fall and hide it while the player works.
  if (tool) engine::Tweens::KillTarget(tool->transform());
  if (!skip) SetShown(tool.get(), true);
  const float fall = tool ? tool->DisplayToolFall(skip) : 0.0f;
  engine::SkeletonAnimation* toolSkeleton = tool ? tool->SkeletonAnim() : nullptr;
  if (step->toolSetupAnim && toolSkeleton) Util::DisplaySpineAnim(step->toolSetupAnim.get(), toolSkeleton, true);
  if (!skip) co_await engine::WaitSeconds(fall);

  step = CurrentStepData();
  if (!step) co_return;
  if (step->toolIntroAnim) {
    HandleSound(GameState::INTRO, 0);
    toolSkeleton = tool ? tool->SkeletonAnim() : nullptr;
    if (toolSkeleton) Util::DisplaySpineAnim(step->toolIntroAnim.get(), toolSkeleton, false, 1, skip);
    if (!skip) co_await engine::WaitSeconds(DurationOf(step->toolIntroAnim));
    step = CurrentStepData();
    if (!step) co_return;
    toolSkeleton = tool ? tool->SkeletonAnim() : nullptr;
    if (step->toolIdleAnim && toolSkeleton) Util::DisplaySpineAnim(step->toolIdleAnim.get(), toolSkeleton, true);
  }

  if (gameState == GameState::INTRO) {
    if (tool) tool->isLock = false;
    SwitchState(GameState::IDLE);
    changeState = false;
  }
}

engine::Routine LevelMakeUp::DisplayFinal(bool skip) {
  MakeupStepData* step = CurrentStepData();
  if (!step) co_return;
  engine::Ref<DragDrop> tool = step->tool;
  if (tool) {
    const float flight = tool->DisplayToolFlyAway(skip);
    HideToolAfter(tool, flight);
  }
  if (step->makeupStep == MakeupStep::FACIAL_SHOWER && !skip) co_await engine::WaitSeconds(kShowerFinalWait);

  step = CurrentStepData();
  if (!step) co_return;
  if (step->makeupStep == MakeupStep::LIPOSUCTION || step->makeupStep == MakeupStep::NOSE) {
    for (const auto& zone : step->stepInfo)
      if (zone)
        if (engine::Transform* second = zone->transform()->GetChild(1)) second->gameObject()->SetActive(false);
  }
  if (!step->finalAnimData.empty()) {
    const float longest = PlayAll(step->finalAnimData, skip);
    if (!step->passTimeFinal && !skip) co_await engine::WaitSeconds(longest);
  }

  step = CurrentStepData();
  if (!step) co_return;
  SlotChange::ApplyAll(step->changeSlot, character.get());
  if (skip) co_return;

  if (!step->multipleStep) {
    if (currentStep + 1 < static_cast<int32_t>(stepDatas.size()))
      co_await SetupNextStep(false);
    else
      co_await HandleWin();
  } else {
    // The item just played keeps its look while the player confirms it: hiding its zones
    // here would take the paint away the moment the choice is done.
    gameState = GameState::PAUSE;
    EventDispatcher::Instance().PostEvent(EventID::RequestConfirmItem);
  }
}

// --- Win ------------------------------------------------------------------------------------

engine::Routine LevelMakeUp::HandleWin() {
  co_await engine::WaitSeconds(ZoomCamera(zoomFinish, nullptr));

  auto fadeTo = [this](float alpha) {
    engine::SpriteRenderer* fade = fadeWin.get();
    if (!fade) return;
    engine::Ref<engine::SpriteRenderer> ref(fade);
    engine::Tweens::To<engine::Color>(
        fade, [ref] { return ref ? ref->color : engine::Color{}; },
        [ref](const engine::Color& c) {
          if (ref) ref->color = c;
        },
        engine::Color{0, 0, 0, alpha}, kFadeSeconds);
  };
  fadeTo(1);
  co_await engine::WaitSeconds(kFadeSeconds);

  EventDispatcher::Instance().PostEvent(EventID::ChangeBGWin);
  if (finishAnim) Util::DisplaySpineAnim(finishAnim.get(), character.get(), true, 1);
  fadeTo(0);
  co_await engine::WaitSeconds(kFadeSeconds);

  SoundManager::PlayBattle("end_level_bling_bling", false);
  EventDispatcher::Instance().PostEvent(EventID::WinLevel);
}

// --- Bus handlers ---------------------------------------------------------------------------

void LevelMakeUp::HideSplashHandler(const std::any& /*param*/) { SwitchState(GameState::INTRO); }

void LevelMakeUp::WinDrawHandler(const std::any& /*param*/) {
  MakeupStepData* step = CurrentStepData();
  if (gameState != GameState::IDLE || !step || step->makeupStepType != MakeupStepType::DRAW) return;
  const engine::Ref<DragDrop> tool = step->tool;
  const std::vector<engine::Ref<MakeupStepInfo>> zones = step->stepInfo;
  for (const auto& ref : zones) {
    MakeupStepInfo* zone = ref.get();
    if (!zone) continue;
    zone->isFinish = true;
    zone->gameObject()->SetActive(false);
    SwitchState(GameState::ACTION);
    StartRoutine(ToolNormal(tool, ref, false));
  }
}

// --- Helpers shared by the routines -------------------------------------------------------

void LevelMakeUp::HideToolAfter(const engine::Ref<DragDrop>& tool, float seconds) {
  if (!tool) return;
  engine::Tweens::DelayedCall(seconds, [tool] { SetShown(tool.get(), false); }).SetTarget(tool->gameObject());
}

void LevelMakeUp::SetToolShown(const engine::Ref<DragDrop>& tool, bool shown) { SetShown(tool.get(), shown); }

void LevelMakeUp::OpenItemChoice() {
  const MakeupStepData* step = CurrentStepData();
  if (!step) return;
  int32_t count = 0;
  for (const MakeupStepData& other : stepDatas)
    if (other.makeupStep == step->makeupStep) ++count;
  EventDispatcher::Instance().PostEvent(EventID::SelectItem, SelectItemInfo{step->makeupStep, count});
}

void LevelMakeUp::MoveStepToEnd(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(stepDatas.size())) return;
  auto it = stepDatas.begin() + index;
  std::rotate(it, it + 1, stepDatas.end());
}

}  // namespace lumora
