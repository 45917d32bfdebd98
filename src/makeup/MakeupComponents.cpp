/*
 * Tells the prefab format how to fill a makeover level and its steps from a JSON template. Each
 * reader pairs a JSON key with a member: plain values go through Field, links to scene objects
 * through Ref, and "skeleton/animation" texts through ReadAnimation. A level's stepDatas are
 * themselves MakeupStepData records, so reading a level relies on the step reader as well.
 */
#include "makeup/MakeupComponents.h"

#include "makeup/LevelMakeUp.h"
#include "makeup/MakeupStepData.h"
#include "model/MakeupStepInfo.h"
#include "model/ModelComponents.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "play/DragDrop.h"
#include "play/TimerGamePlay.h"

namespace lumora {

namespace {

// A new authored member needs a line here, or templates cannot set it. The run-time zoneListShare
// is deliberately absent, since the level manages it while playing.
void ReadStepData(engine::FieldReader& f, MakeupStepData& d) {
  f.Field("name", d.name);
  f.Field("makeupStep", d.makeupStep);
  f.Field("makeupStepType", d.makeupStepType);
  f.Field("makeupStepCopy", d.makeupStepCopy);
  f.Field("isHideFirst", d.isHideFirst);
  f.Ref("stepInfo", d.stepInfo);
  f.Field("zoomIn", d.zoomIn);
  f.Ref("tool", d.tool);
  ReadAnimation(f, "toolActionAnim", d.toolActionAnim);
  ReadAnimation(f, "toolIdleAnim", d.toolIdleAnim);
  ReadAnimation(f, "toolIntroAnim", d.toolIntroAnim);
  ReadAnimation(f, "toolSetupAnim", d.toolSetupAnim);
  f.Field("introAnimData", d.introAnimData);
  f.Field("finalAnimData", d.finalAnimData);
  f.Field("passTimeFinal", d.passTimeFinal);
  f.Field("passTimeIntro", d.passTimeIntro);
  f.Ref("origin", d.origin);
  f.Ref("timerGamePlay", d.timerGamePlay);
  f.Field("canSkip", d.canSkip);
  f.Field("changeSlot", d.changeSlot);
  f.Field("changeSlotBefore", d.changeSlotBefore);
  f.Field("multipleStep", d.multipleStep);
  f.Field("mainSubStep", d.mainSubStep);
  f.Field("specialStep", d.specialStep);
}

void ReadLevel(engine::FieldReader& f, LevelMakeUp& c) {
  f.Field("stepDatas", c.stepDatas);
  f.Field("setupForSpecial", c.setupForSpecial);
  f.Field("zoomFinish", c.zoomFinish);
  f.Ref("character", c.character);
  ReadAnimation(f, "finishAnim", c.finishAnim);
  f.Ref("fadeWin", c.fadeWin);
  f.Field("hasSpecialStep", c.hasSpecialStep);
}

}  // namespace

void RegisterMakeupComponents(engine::ComponentRegistry& registry) {
  // Brings in the shared step model, such as the zones that stepInfo refers to, so callers need no
  // separate call for it.
  RegisterModelComponents(registry);
  registry.RegisterRecord<MakeupStepData>("MakeupStepData", ReadStepData);
  registry.Register<LevelMakeUp>("LevelMakeUp", ReadLevel);
}

}  // namespace lumora
