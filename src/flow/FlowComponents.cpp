/*
 * Tells the component registry how to build the flow's types from scene data. Each reader pairs a
 * field name in the data with a member of the object being filled, and RegisterFlowComponents
 * hands the readers over under the type names the data uses. A Level brings a list of StepData
 * records, and each record brings an InteractType, so the enum and the record are registered
 * beside the components.
 */
#include "flow/FlowComponents.h"

#include "flow/GameCoreManager.h"
#include "flow/Level.h"
#include "flow/LevelManager.h"
#include "platform/prefab/ComponentRegistry.h"

namespace lumora {

namespace {

// The quoted names are the keys of the data, so renaming one here without changing the data cuts
// the field off from its value.
void ReadStepData(engine::FieldReader& f, StepData& d) {
  f.Ref("item", d.item);
  f.Field("index", d.index);
  f.Ref("target", d.target);
  f.Field("distance", d.distance);
  f.Field("interactType", d.interactType);
  f.Field("isTrue", d.isTrue);
  f.Field("animName", d.animName);
  f.Field("animLoop", d.animLoop);
  f.Field("listSlotChange", d.listSlotChange);
  f.Field("listIndexDependent", d.listIndexDependent);
}

// Run-time members such as step, isWin and itemCovers are left out and start from their defaults.
void ReadLevel(engine::FieldReader& f, Level& c) {
  f.Ref("itemGroup", c.itemGroup);
  f.Ref("winHideObject", c.winHideObject);
  f.Field("stepDatas", c.stepDatas);
  f.Ref("anim", c.anim);
  f.Field("introAnim", c.introAnim);
  f.Field("finalAnim", c.finalAnim);
  f.Field("loopfinalAnim", c.loopfinalAnim);
  f.Field("offsetTime", c.offsetTime);
  f.Field("isOrderAnim", c.isOrderAnim);
  f.Field("isOrderAnimLoop", c.isOrderAnimLoop);
  f.Field("isBeforeIdleAnim", c.isBeforeIdleAnim);
  f.Field("isSkipLastIdle", c.isSkipLastIdle);
  f.Field("isChangeSlotInAction", c.isChangeSlotInAction);
  f.Field("orderAnim", c.orderAnim);
  f.Field("orderLoop", c.orderLoop);
  f.Field("beforeIdleAnim", c.beforeIdleAnim);
  f.Field("firstTapLevelIndex", c.firstTapLevelIndex);
}

}  // namespace

void RegisterFlowComponents(engine::ComponentRegistry& registry) {
  registry.RegisterEnum<InteractType>(
      "InteractType", {{"NEAR", InteractType::NEAR}, {"FAR", InteractType::FAR}, {"TOUCH", InteractType::TOUCH}});
  registry.RegisterRecord<StepData>("StepData", ReadStepData);
  registry.Register<Level>("Level", ReadLevel);
  registry.Register<GameCoreManager>("GameCoreManager");
  registry.Register<LevelManager>("LevelManager", [](engine::FieldReader& f, LevelManager& c) {
    f.Ref("levelTransform", c.levelTransform);
    f.Ref("bg", c.bg);
    f.Ref("before", c.before);
  });
}

}  // namespace lumora
