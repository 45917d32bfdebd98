#include "makeup/MakeupComponents.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "makeup/GameState.h"
#include "makeup/LevelMakeUp.h"
#include "makeup/MakeupAnimation.h"
#include "makeup/MakeupStep.h"
#include "makeup/MakeupStepData.h"
#include "makeup/MakeupStepInfo.h"
#include "makeup/MakeupStepType.h"
#include "makeup/SlotChange.h"
#include "platform/log/Log.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonData.h"
#include "play/DragDrop.h"
#include "play/TimerGamePlay.h"

namespace lumora {

namespace {

using AnimationRef = std::shared_ptr<const engine::AnimationReference>;

// Every value of an enumeration from `first` to `last` under its content name.
template <class E>
std::vector<std::pair<std::string, E>> NamesOf(int32_t first, int32_t last) {
  std::vector<std::pair<std::string, E>> names;
  for (int32_t v = first; v <= last; ++v) {
    const E value = static_cast<E>(v);
    if (const std::string_view name = ToString(value); !name.empty()) names.emplace_back(std::string(name), value);
  }
  return names;
}

// "skeleton/animation" -> a reference; "" -> none.
void ReadAnimation(engine::FieldReader& f, std::string_view field, AnimationRef& out) {
  if (!f.Has(field)) return;
  std::string text;
  f.Field(field, text);
  if (text.empty()) {
    out = nullptr;
    return;
  }
  const size_t slash = text.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) {
    f.Fail(field, "an animation is written \"skeleton/animation\", not \"" + text + "\"");
    return;
  }
  const std::string skeleton = text.substr(0, slash);
  const std::string animation = text.substr(slash + 1);
  auto data = engine::Engine::Get().Service<engine::SkeletonAssets>().Get(skeleton);
  if (!data) {  // the level plays on without this animation
    if (f.validating())
      engine::Log::Warning("[LevelTemplate] " + f.pointer() + "/" + std::string(field) + ": no skeleton \"" + skeleton +
                           "\" in assets/skeletons; the animation stays empty");
    out = nullptr;
    return;
  }
  if (!data->FindAnimation(animation)) {
    f.Fail(field, "skeleton \"" + skeleton + "\" has no animation \"" + animation + "\"");
    return;
  }
  out = std::make_shared<const engine::AnimationReference>(data, animation);
}

void ReadSlotChange(engine::FieldReader& f, SlotChange& c) {
  f.Field("slotChange", c.slotChange);
  f.Field("slotAttachment", c.slotAttachment);
}

void ReadMakeupAnimation(engine::FieldReader& f, MakeupAnimation& a) {
  f.Ref("spine", a.spine);
  ReadAnimation(f, "animation", a.animation);
  f.Field("isLoop", a.isLoop);
}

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

void ReadMakeupStepInfo(engine::FieldReader& f, MakeupStepInfo& zone) {
  f.Field("makeupAnimation", zone.makeupAnimation);
  f.Field("distance", zone.distance);
  f.Field("hideToolBeforeNextStep", zone.hideToolBeforeNextStep);
  f.Field("hideScratch", zone.hideScratch);
  f.Field("hideFirst", zone.hideFirst);
  f.Field("ratio", zone.ratio);
  f.Field("soundType", zone.soundType);
  f.Field("isFinish", zone.isFinish);
}

void RegisterMakeupComponents(engine::ComponentRegistry& registry) {
  registry.RegisterEnum<MakeupStep>("MakeupStep", NamesOf<MakeupStep>(-1, 33));
  registry.RegisterEnum<MakeupStepType>("MakeupStepType", NamesOf<MakeupStepType>(0, 4));
  registry.RegisterEnum<GameState>("GameState", NamesOf<GameState>(0, 5));
  registry.RegisterRecord<SlotChange>("SlotChange", ReadSlotChange);
  registry.RegisterRecord<MakeupAnimation>("MakeupAnimation", ReadMakeupAnimation);
  registry.RegisterRecord<MakeupStepData>("MakeupStepData", ReadStepData);
  registry.Register<MakeupStepInfo>("MakeupStepInfo", ReadMakeupStepInfo);
  registry.Register<LevelMakeUp>("LevelMakeUp", ReadLevel);
}

}  // namespace lumora
