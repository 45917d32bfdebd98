// The treatments whose tools need more than the common action: snapping onto the exact spot,
// taking the zone's skin, fading the lens parts, hiding the tool, running a spawner while
// shaving, and the cucumber's countdown. Each wraps ToolNormal.
#include <string>

#include "makeup/LevelMakeUp.h"
#include "model/MakeupStepInfo.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/skeleton/Skeleton.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/tween/Tweens.h"
#include "play/AutoSpawnObject.h"
#include "play/ContactLens.h"
#include "play/DragDrop.h"
#include "play/TimerGamePlay.h"

namespace lumora {

namespace {

constexpr float kPimpleSnap = 0.1f;  // the tool jumps onto a pimple
constexpr float kSlowSnap = 0.5f;    // the other snapping tools glide there
// Counted from the end of the snap: the tool starts back about 0.1 + 0.5 = 0.6 s after the action
// began.
constexpr float kPimpleBackDelay = 0.5f;
constexpr float kPimpleBackTime = 0.5f;

// Looks the reference up on each call, because the routines below call it again after waits, when
// the tool may be gone; a missing tool is ignored.
void Lock(const engine::Ref<DragDrop>& tool, bool lock) {
  if (DragDrop* t = tool.get()) t->isLock = lock;
}

// Gives the tool's skeleton the skin that the zone's own skeleton started with, at once.
void TakeZoneSkin(DragDrop& tool, const MakeupStepInfo& zone) {
  // Only the zone's first animation entry is consulted; later entries never supply a skin.
  if (zone.makeupAnimation.empty() || !zone.makeupAnimation.front().spine) {
    engine::Log::Warning("[LevelMakeUp] zone " + zone.name() + " has no skeleton to take the skin from");
    return;
  }
  engine::SkeletonAnimation* toolSkeleton = tool.SkeletonAnim();
  engine::Skeleton* skeleton = toolSkeleton ? toolSkeleton->Skeleton() : nullptr;
  if (!skeleton) {
    engine::Log::Warning("[LevelMakeUp] tool " + tool.name() + " has no skeleton to take a skin");
    return;
  }
  const std::string& skin = zone.makeupAnimation.front().spine->initialSkinName;
  if (!skeleton->TrySetSkin(skin.empty() ? "default" : skin)) {
    engine::Log::Warning("[LevelMakeUp] tool " + tool.name() + " has no skin \"" + skin + "\"");
    return;
  }
  // Changing the skin leaves the slots' current attachments in place, so they are reset to show
  // the new skin's parts; UpdatePose then applies this without waiting for the next frame.
  skeleton->SetSlotsToSetupPose();
  toolSkeleton->UpdatePose();
}

}  // namespace

// Moves the tool so that its working point, not its own position, ends on the given point. With
// the tool at x 2, its tip at x 3 and the point at x 7, the tool goes to 2 - (3 - 7) = 6, which
// puts the tip at 7. When the step has no origin, WorkingPoint returns the tool's own position and
// the tool itself lands on the point.
void LevelMakeUp::Snap(DragDrop& tool, engine::Vector3 point, float time) {
  engine::Vector3 working;
  const MakeupStepData* step = CurrentStepData();
  if (!step || !WorkingPoint(*step, working)) return;
  const engine::Vector3 from = tool.transform()->position();
  engine::Tweens::Move(tool.transform(), from - (working - point), time);
}

// The landing spot is the first child of the zone's target. On null the callers skip only the
// glide: they still wait kSlowSnap and play the action, so the zone is treated all the same.
engine::Transform* LevelMakeUp::LandingPoint(const MakeupStepInfo& zone, const char* routine) {
  engine::Transform* target = zone.target.get();
  engine::Transform* landing = target ? target->GetChild(0) : nullptr;
  if (!landing)
    engine::Log::Error(std::string("[LevelMakeUp] ") + routine + ": the target of zone " + zone.name() +
                       " has no child to land on; the tool stays where it is");
  return landing;
}

// Passing true makes ToolNormal skip both the wait for the longest animation and the restart of
// the tool's idle loop, so in a drag step the level is soon back in IDLE for the next zone. The
// tool stays unlocked, so it can be dragged on meanwhile.
engine::Routine LevelMakeUp::ToolFacial(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info) {
  co_await ToolNormal(tool, info, true);
}

engine::Routine LevelMakeUp::ToolPimplePoping(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info) {
  if (!info) co_return;
  Lock(tool, true);
  if (DragDrop* t = tool.get(); t && info->target) Snap(*t, info->target->position(), kPimpleSnap);
  co_await engine::WaitSeconds(kPimpleSnap);
  // The zone is tested again because it may have been destroyed during the wait. The flag is
  // copied so that the delayed call below need not touch the zone.
  const bool hide = info && info->hideToolBeforeNextStep;
  // Runs alongside ToolNormal, so the tool flies home while the zone's animation may still be
  // playing.
  engine::Tween back = engine::Tweens::DelayedCall(kPimpleBackDelay, [tool, hide] {
    if (DragDrop* t = tool.get()) t->BackToOriginPos(kPimpleBackTime);
    if (hide) SetToolShown(tool, false);
  });
  if (tool) back.SetTarget(tool->gameObject());
  co_await ToolNormal(tool, info, false);
  Lock(tool, false);
}

engine::Routine LevelMakeUp::ToolLiceSpray(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info) {
  if (!info) co_return;
  if (info->hideToolBeforeNextStep) HideToolAfter(tool, kHideToolDelay);
  Lock(tool, true);
  if (engine::Transform* landing = LandingPoint(*info, "ToolLiceSpray"); landing && tool)
    Snap(*tool, landing->position(), kSlowSnap);
  // Waited even when no glide was started, so the action begins at the same moment either way.
  co_await engine::WaitSeconds(kSlowSnap);
  co_await ToolNormal(tool, info, false);
  Lock(tool, false);
}

engine::Routine LevelMakeUp::ToolMaggotTweezers(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info) {
  if (!info) co_return;
  Lock(tool, true);
  // Done before the glide, so the tool already wears the zone's skin while it moves.
  if (DragDrop* t = tool.get()) TakeZoneSkin(*t, *info);
  if (engine::Transform* landing = LandingPoint(*info, "ToolMaggotTweezers"); landing && tool)
    Snap(*tool, landing->position(), kSlowSnap);
  co_await engine::WaitSeconds(kSlowSnap);
  co_await ToolNormal(tool, info, false);
  Lock(tool, false);
}

engine::Routine LevelMakeUp::ToolLipSkin(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info) {
  if (!info) co_return;
  Lock(tool, true);
  if (DragDrop* t = tool.get()) TakeZoneSkin(*t, *info);
  if (engine::Transform* landing = LandingPoint(*info, "ToolLipSkin"); landing && tool)
    Snap(*tool, landing->position(), kSlowSnap);
  co_await engine::WaitSeconds(kSlowSnap);
  co_await ToolNormal(tool, info, false);
  Lock(tool, false);
}

engine::Routine LevelMakeUp::ToolChangePosition(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info) {
  if (!info) co_return;
  Lock(tool, true);
  if (engine::Transform* landing = LandingPoint(*info, "ToolChangePosition"); landing && tool)
    Snap(*tool, landing->position(), kSlowSnap);
  co_await engine::WaitSeconds(kSlowSnap);
  // ToolNormal starts only once the glide time is over, so the action plays at the landing point.
  // The lock spans both, which keeps the tool under this routine's control until the end.
  co_await ToolNormal(tool, info, false);
  Lock(tool, false);
}

engine::Routine LevelMakeUp::ToolHideTool(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info) {
  Lock(tool, true);
  // ToolNormal shows the tool again only if the zone has hideToolBeforeNextStep set; otherwise
  // this routine leaves it hidden.
  SetToolShown(tool, false);
  co_await ToolNormal(tool, info, false);
  Lock(tool, false);
}

engine::Routine LevelMakeUp::ToolLensTool(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info) {
  Lock(tool, true);
  // A tool that is not a ContactLens skips this and still plays the common action.
  if (auto* lens = dynamic_cast<ContactLens*>(tool.get())) lens->HideLens();
  co_await ToolNormal(tool, info, false);
  Lock(tool, false);
}

engine::Routine LevelMakeUp::ToolRazor(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info) {
  // The razor is not locked: the player keeps shaving while the action plays.
  engine::Ref<AutoSpawnObject> spawner = tool ? tool->gameObject()->GetComponent<AutoSpawnObject>() : nullptr;
  if (spawner) spawner->isSpawning = true;
  co_await ToolNormal(tool, info, false);
  // ZonePassErase sets this flag before it starts the routine. While it is set, the pass takes
  // progress in without sound or new razor actions, so it must be cleared for later strokes to
  // trigger them.
  actionInScratch = false;
  // Tested again, since the spawner may have been destroyed while the action played.
  if (spawner) spawner->isSpawning = false;
}

engine::Routine LevelMakeUp::ToolCucumber(engine::Ref<DragDrop> /*tool*/) {
  HandleSound(GameState::ACTION, 0);
  // ZonePassAuto starts this routine from the pass that runs in IDLE, so leaving IDLE before the
  // first wait keeps later frames from starting more countdowns.
  SwitchState(GameState::ACTION);
  MakeupStepData* step = CurrentStepData();
  engine::Ref<TimerGamePlay> timer = step ? step->timerGamePlay : nullptr;
  if (timer) {
    timer->gameObject()->SetActive(true);
    co_await timer->TimerStart();
    if (timer) timer->gameObject()->SetActive(false);
  } else {
    engine::Log::Warning("[LevelMakeUp] " + name() + ": the cucumber step has no timer; it ends at once");
  }
  // Set before the switch, so the step already counts as finished when the level re-enters IDLE,
  // where ZonePassAuto could start another countdown.
  finishState = true;
  SwitchState(GameState::IDLE);
}

}  // namespace lumora
