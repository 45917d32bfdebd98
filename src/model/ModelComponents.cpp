/*
 * Teaches the prefab format to read the step model. RegisterModelComponents hands the registry the
 * name lists and one reader function for each record or component. When a zone is read, its
 * makeupAnimation list relies on the MakeupAnimation record, whose reader in turn resolves
 * animation text through ReadAnimation.
 */
#include "model/ModelComponents.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/GameState.h"
#include "model/MakeupAnimation.h"
#include "model/MakeupStep.h"
#include "model/MakeupStepInfo.h"
#include "model/MakeupStepType.h"
#include "model/SlotChange.h"
#include "platform/log/Log.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/skeleton/AnimationReference.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonData.h"

namespace lumora {

namespace {

// Every value of an enumeration from `first` to `last` under its content name.
template <class E>
std::vector<std::pair<std::string, E>> NamesOf(int32_t first, int32_t last) {
  std::vector<std::pair<std::string, E>> names;
  // Both bounds are included, so they must span the whole enumeration: a value outside them is not
  // registered under its name.
  for (int32_t v = first; v <= last; ++v) {
    const E value = static_cast<E>(v);
    // Numbers without a name are left out, so gaps in the range are harmless.
    if (const std::string_view name = ToString(value); !name.empty()) names.emplace_back(std::string(name), value);
  }
  return names;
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

}  // namespace

void ReadAnimation(engine::FieldReader& f, std::string_view field,
                   std::shared_ptr<const engine::AnimationReference>& out) {
  // Leaving early keeps the caller's value when the field is absent, whereas an empty text further
  // down clears it.
  if (!f.Has(field)) return;
  std::string text;
  f.Field(field, text);
  if (text.empty()) {
    out = nullptr;
    return;
  }
  const size_t slash = text.find('/');
  // The slash needs text on both sides. "girl/ouch" has it at 4 and splits into "girl" and "ouch";
  // "/ouch" and "girl/" fail. Only the first slash divides, so "girl/a/b" asks for the animation
  // "a/b".
  if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) {
    f.Fail(field, "an animation is written \"skeleton/animation\", not \"" + text + "\"");
    return;
  }
  const std::string skeleton = text.substr(0, slash);
  const std::string animation = text.substr(slash + 1);
  auto data = engine::Engine::Get().Service<engine::SkeletonAssets>().Get(skeleton);
  if (!data) {  // the level plays on without this animation
    // Only validation reports the missing asset; an ordinary load clears the reference silently.
    if (f.validating())
      engine::Log::Warning("[LevelTemplate] " + f.pointer() + "/" + std::string(field) + ": no skeleton \"" + skeleton +
                           "\" in assets/skeletons; the animation stays empty");
    out = nullptr;
    return;
  }
  // Checked while the skeleton is at hand, so a misspelt name fails at its field; `out` keeps its
  // earlier value then.
  if (!data->FindAnimation(animation)) {
    f.Fail(field, "skeleton \"" + skeleton + "\" has no animation \"" + animation + "\"");
    return;
  }
  out = std::make_shared<const engine::AnimationReference>(data, animation);
}

void ReadMakeupStepInfo(engine::FieldReader& f, MakeupStepInfo& zone) {
  // Fields the zone's header describes as set on wake are not read here, since Awake would
  // overwrite them.
  f.Field("makeupAnimation", zone.makeupAnimation);
  f.Field("distance", zone.distance);
  f.Field("hideToolBeforeNextStep", zone.hideToolBeforeNextStep);
  f.Field("hideScratch", zone.hideScratch);
  f.Field("hideFirst", zone.hideFirst);
  f.Field("ratio", zone.ratio);
  f.Field("soundType", zone.soundType);
  f.Field("isFinish", zone.isFinish);
}

void RegisterModelComponents(engine::ComponentRegistry& registry) {
  registry.RegisterEnum<MakeupStep>("MakeupStep", NamesOf<MakeupStep>(-1, 33));
  registry.RegisterEnum<MakeupStepType>("MakeupStepType", NamesOf<MakeupStepType>(0, 4));
  registry.RegisterEnum<GameState>("GameState", NamesOf<GameState>(0, 5));
  registry.RegisterRecord<SlotChange>("SlotChange", ReadSlotChange);
  registry.RegisterRecord<MakeupAnimation>("MakeupAnimation", ReadMakeupAnimation);
  registry.Register<MakeupStepInfo>("MakeupStepInfo", ReadMakeupStepInfo);
}

}  // namespace lumora
