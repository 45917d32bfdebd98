#pragma once
// The audio players for scene files: SoundManager.

namespace engine {
class ComponentRegistry;
}

namespace lumora {

void RegisterAudioComponents(engine::ComponentRegistry& registry);

}  // namespace lumora
