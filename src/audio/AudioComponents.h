#pragma once
// Registers the sound-effect and music players and the haptics manager with the prefab format,
// so the main scene can place them with their settings:
//
//   {"name": "MusicManager", "components": [
//     {"type": "AudioSource", "fields": {"clip": "tracks/home", "loop": true}},
//     {"type": "MusicManager", "fields": {"musicToggle": "UI/Setting/Music#Toggle", "maxVolume": 0.75}}]}
//   {"type": "VibrateManager", "fields": {"vibrateToggle": "Canvas/Settings/Vibrate#Toggle"}}

namespace engine {
class ComponentRegistry;
}

namespace lumora {

void RegisterAudioComponents(engine::ComponentRegistry& registry);

}  // namespace lumora
