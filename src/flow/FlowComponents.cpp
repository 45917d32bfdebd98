#include "flow/FlowComponents.h"

#include "flow/GameCoreManager.h"
#include "flow/LevelManager.h"
#include "platform/prefab/ComponentRegistry.h"

namespace lumora {

void RegisterFlowComponents(engine::ComponentRegistry& registry) {
  registry.Register<GameCoreManager>("GameCoreManager");
  registry.Register<LevelManager>("LevelManager", [](engine::FieldReader& f, LevelManager& c) {
    f.Ref("levelTransform", c.levelTransform);
    f.Ref("bg", c.bg);
    f.Ref("before", c.before);
  });
}

}  // namespace lumora
