// The zone pass of the IDLE state (turning the tool's working point into progress, once per
// frame) and the common tool action that every treated zone plays.
#include <algorithm>
#include <cmath>
#include <string>

#include "makeup/LevelMakeUp.h"
#include "model/MakeupStepInfo.h"
#include "model/Util.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/tween/Tweens.h"
#include "play/DragDrop.h"

namespace lumora {

namespace {

constexpr float kEraseThreshold = 0.0005f;   // painting: every visible change is worked on
constexpr float kRestoreThreshold = 0.1f;    // wiping: the sound follows coarser steps
constexpr float kFacialShare = 0.9f;         // foam and shampoo steps end at 90 % of the zones
constexpr float kSpecialSlotsDelay = 0.05f;  // the special step's slot changes follow its action
constexpr float kScratchSettle = 1.0f;       // a rub step's action hands back this late
constexpr float kRazorSettle = 0.1f;         // ... and a shave's much sooner
constexpr float kRestFade = 0.4f;            // what a wiping step leaves fades this long at its end

bool Done(const engine::Ref<MakeupStepInfo>& zone) { return !zone || zone->isFinish; }

bool AllDone(const MakeupStepData& step) { return std::all_of(step.stepInfo.begin(), step.stepInfo.end(), Done); }

float PlanarDistance(engine::Vector3 a, engine::Vector3 b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

bool IsRazor(MakeupStep step) { return step == MakeupStep::RAZOR || step == MakeupStep::SCISSOR; }

}  // namespace

bool LevelMakeUp::WorkingPoint(const MakeupStepData& step, engine::Vector3& out) const {
  if (engine::Transform* origin = step.origin.get()) {
    out = origin->position();
    return true;
  }
  if (DragDrop* tool = step.tool.get()) {  // content without a working point: the tool itself
    out = tool->transform()->position();
    return true;
  }
  return false;
}

// --- Zone passes ----------------------------------------------------------------------------

void LevelMakeUp::ZonePassDrag(MakeupStepData& step) {
  HandleSound(GameState::IDLE, 0);
  engine::Vector3 point;
  if (!WorkingPoint(step, point)) return;
  const MakeupStep treatment = step.makeupStep;
  const engine::Ref<DragDrop> tool = step.tool;
  const std::vector<engine::Ref<MakeupStepInfo>> zones = step.stepInfo;  // routines may start below
  for (const auto& ref : zones) {
    MakeupStepInfo* zone = ref.get();
    if (!zone || zone->isFinish) continue;
    engine::Transform* target = zone->target.get();
    if (!target || PlanarDistance(point, target->position()) > zone->distance) continue;
    zone->isFinish = true;
    SwitchState(GameState::ACTION);
    StartDragRoutine(treatment, tool, ref);
    break;  // one zone per frame; the others are looked at again next frame
  }

  if ((treatment == MakeupStep::FACIAL_FOAM_SPRAY || treatment == MakeupStep::SHAMPPOO) && !zones.empty()) {
    const auto finished = std::count_if(zones.begin(), zones.end(), Done);
    if (static_cast<float>(finished) / static_cast<float>(zones.size()) >= kFacialShare) {
      for (const auto& ref : zones) {
        MakeupStepInfo* zone = ref.get();
        if (!zone || zone->isFinish) continue;
        zone->isFinish = true;
        StartRoutine(ToolFacial(tool, ref));
      }
      finishState = true;
      return;
    }
  }
  if (AllDone(step)) finishState = true;
}

void LevelMakeUp::ZonePassErase(MakeupStepData& step) {
  engine::Vector3 point;
  const bool hasPoint = WorkingPoint(step, point);
  const auto n = static_cast<float>(step.stepInfo.size());
  currentChange = 0;
  for (const auto& ref : step.stepInfo) {
    MakeupStepInfo* zone = ref.get();
    if (!zone) continue;
    engine::ScratchMask* mask = zone->sc.get();
    if (!mask) {  // nothing to paint: the zone counts as painted (logged at the step's setup)
      currentChange += 1 / n;
      zone->isFinish = true;
      continue;
    }
    if (hasPoint) mask->Scratch(point.xy());
    const float p = mask->progress();
    currentChange += p / n;
    if (p >= zone->ratio) zone->isFinish = true;
  }

  if (actionInScratch) {
    totalChange = currentChange;  // a razor action runs: progress is taken in silently
  } else if (std::fabs(currentChange - totalChange) > kEraseThreshold) {
    HandleSound(GameState::ACTION, 0);
    if (IsRazor(step.makeupStep)) {
      const engine::Ref<DragDrop> tool = step.tool;
      const std::vector<engine::Ref<MakeupStepInfo>> zones = step.stepInfo;
      for (const auto& ref : zones) {
        actionInScratch = true;
        StartRoutine(ToolRazor(tool, ref));
      }
    }
    totalChange = currentChange;
  }

  if (AllDone(step)) {
    for (const auto& ref : step.stepInfo)
      if (ref && ref->sc) ref->sc->Fill();
    finishState = true;
  }
}

// The rest of a wiped picture fades away (the water carries the last of the foam off) and is
// then cleared, as the step's end says; a mask that is replayed or cleared again meanwhile
// simply ends up clear.
void FadeRestAway(engine::ScratchMask& mask) {
  engine::ScratchMask* m = &mask;
  engine::Tweens::CompleteTarget(m);  // a fade already under way ends first
  const float alpha = mask.color.a;
  engine::Tweens::Fade(
      m, [m] { return m->color; }, [m](const engine::Color& c) { m->color = c; }, 0, kRestFade)
      .OnComplete([m, alpha] {
        m->Clear();
        m->color.a = alpha;
      });
}

void LevelMakeUp::ZonePassRestore(MakeupStepData& step) {
  // The shower's water runs while the player rinses, whichever way the rinse is played.
  if (step.makeupStep == MakeupStep::FACIAL_SHOWER) HandleSound(GameState::IDLE, 0);
  engine::Vector3 point;
  const bool hasPoint = WorkingPoint(step, point);
  const auto n = static_cast<float>(step.stepInfo.size());
  currentChange = 0;
  for (const auto& ref : step.stepInfo) {
    MakeupStepInfo* zone = ref.get();
    if (!zone) continue;
    engine::ScratchMask* mask = zone->sc.get();
    if (!mask) {  // nothing to wipe: the zone counts as wiped (logged at the step's setup)
      currentChange += 1 / n;
      zone->isFinish = true;
      continue;
    }
    if (hasPoint) mask->Scratch(point.xy());
    const float p = mask->progress();
    currentChange += (1 - p) / n;
    // A progress of exactly 0 is taken as "not measured yet", never as wiped clean.
    if (p != 0 && p < 1 - zone->ratio) zone->isFinish = true;
  }

  if (std::fabs(currentChange - totalChange) > kRestoreThreshold) {
    HandleSound(GameState::ACTION, 0);
    totalChange = currentChange;
  }

  if (AllDone(step)) {
    for (const auto& ref : step.stepInfo)
      if (ref && ref->sc) FadeRestAway(*ref->sc);
    finishState = true;
  }
}

void LevelMakeUp::ZonePassAuto(MakeupStepData& step) {
  if (step.makeupStep == MakeupStep::CUCUMBER) StartRoutine(ToolCucumber(step.tool));
}

void LevelMakeUp::ZonePassDraw(MakeupStepData& step) {
  if (AllDone(step)) finishState = true;
}

void LevelMakeUp::StartDragRoutine(MakeupStep step, engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> zone) {
  switch (step) {
    case MakeupStep::FACIAL_FOAM_SPRAY:
    case MakeupStep::FACIAL_SHOWER:
    case MakeupStep::SHAMPPOO:
    case MakeupStep::COMB:
    case MakeupStep::BRUSH_TEETH:
    case MakeupStep::WATER_TOOTHPICK:
      StartRoutine(ToolFacial(tool, zone));
      break;
    case MakeupStep::PIMPLE_POPPING:
      StartRoutine(ToolPimplePoping(tool, zone));
      break;
    case MakeupStep::LICE_SPRAY:
      StartRoutine(ToolLiceSpray(tool, zone));
      break;
    case MakeupStep::MAGGOTS_TWEEZERS:
      StartRoutine(ToolMaggotTweezers(tool, zone));
      break;
    case MakeupStep::FACEPAINTING:
    case MakeupStep::EYESLASHES:
      StartRoutine(ToolHideTool(tool, zone));
      break;
    case MakeupStep::CONTACT_LENS:
      StartRoutine(ToolLensTool(tool, zone));
      break;
    case MakeupStep::LIP_SKIN:
      StartRoutine(ToolLipSkin(tool, zone));
      break;
    case MakeupStep::LIPOSUCTION:
      StartRoutine(ToolChangePosition(tool, zone));
      break;
    default:
      StartRoutine(ToolNormal(tool, zone, false));
      break;
  }
}

void LevelMakeUp::ShowTreatedLook(const MakeupStepData& step, MakeupStepInfo& zone) {
  engine::ScratchMask* mask = zone.sc.get();
  switch (step.makeupStepType) {
    case MakeupStepType::ERASE:
      if (mask) mask->Fill();
      break;
    case MakeupStepType::RESTORE:
      if (mask) mask->Clear();
      break;
    case MakeupStepType::DRAG:
      if (mask)
        mask->Fill();  // what the treatment adds (a foam puff, a lash)
      else if (zone.hideScratch)
        zone.gameObject()->SetActive(false);  // a spot the treatment takes away (a pimple, a louse)
      break;
    default:
      break;
  }
}

// --- The common action ----------------------------------------------------------------------

engine::Routine LevelMakeUp::ToolNormal(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info, bool doNotWait) {
  MakeupStepInfo* zone = info.get();
  if (!zone) co_return;
  HandleSound(GameState::ACTION, zone->soundType);
  const bool hideTool = zone->hideToolBeforeNextStep;
  if (hideTool) HideToolAfter(tool, kHideToolDelay);

  engine::SkeletonAnimation* toolSkeleton = tool ? tool->SkeletonAnim() : nullptr;
  float longest = 0;
  for (const MakeupAnimation& m : zone->makeupAnimation) {
    Util::DisplaySpineAnim(m.animation.get(), m.spine.get(), false, 1);
    longest = std::max(longest, m.animation ? m.animation->duration() : 0.0f);
  }
  if (MakeupStepData* step = CurrentStepData(); step && toolSkeleton && step->toolActionAnim) {
    Util::DisplaySpineAnim(step->toolActionAnim.get(), toolSkeleton, false, 1);
    longest = std::max(longest, step->toolActionAnim->duration());
  }
  if (CurrentStepData() && IsSpecialStepPlayedLast()) {
    co_await engine::WaitSeconds(kSpecialSlotsDelay);
    SlotChange::ApplyAll(setupForSpecial, character.get());
  }
  if (!doNotWait) co_await engine::WaitSeconds(longest);
  // A treated drag zone shows its effect now, not when the whole step ends: a popped pimple or
  // a pulled maggot goes, lashes appear.
  if (const MakeupStepData* step = CurrentStepData(); step && step->makeupStepType == MakeupStepType::DRAG)
    ShowTreatedLook(*step, *zone);

  toolSkeleton = tool ? tool->SkeletonAnim() : nullptr;
  if (MakeupStepData* step = CurrentStepData();
      step && toolSkeleton && step->toolIdleAnim && !doNotWait && step->makeupStep != MakeupStep::BOTOX)
    Util::DisplaySpineAnim(step->toolIdleAnim.get(), toolSkeleton, true);
  if (hideTool) SetToolShown(tool, true);

  const MakeupStepData* step = CurrentStepData();
  const bool scratchStep =
      step && (step->makeupStepType == MakeupStepType::ERASE || step->makeupStepType == MakeupStepType::RESTORE);
  if (scratchStep) {
    if (IsRazor(step->makeupStep))
      co_await engine::WaitSeconds(gameState == GameState::INTRO ? kScratchSettle : kRazorSettle);
    else
      co_await engine::WaitSeconds(kScratchSettle);
  } else {
    co_await engine::WaitEndOfFrame();
  }
  if (gameState != GameState::INTRO) SwitchState(GameState::IDLE);
}

engine::Routine LevelMakeUp::ToolNormalSetup(engine::Ref<MakeupStepInfo> info) {
  MakeupStepInfo* zone = info.get();
  const MakeupStepData* step = CurrentStepData();
  if (!zone || !step) co_return;
  ShowTreatedLook(*step, *zone);
  for (const MakeupAnimation& m : zone->makeupAnimation)
    Util::DisplaySpineAnim(m.animation.get(), m.spine.get(), false, 1, true);
  if (IsSpecialStepPlayedLast()) {
    co_await engine::WaitSeconds(kSpecialSlotsDelay);
    SlotChange::ApplyAll(setupForSpecial, character.get());
  }
}

}  // namespace lumora
