#pragma once
// The flow's components for scene files: GameCoreManager and LevelManager.

namespace engine {
class ComponentRegistry;
}

namespace lumora {

void RegisterFlowComponents(engine::ComponentRegistry& registry);

}  // namespace lumora
