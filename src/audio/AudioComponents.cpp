/*
 * Ties four audio components to the type names used in prefab data. Each registration carries a
 * function that pairs a data key with the member it fills: Ref for links to other objects, Asset
 * for clips and Field for plain values.
 */
#include "audio/AudioComponents.h"

#include "audio/MusicManager.h"
#include "audio/MusicTracks.h"
#include "audio/SoundManager.h"
#include "audio/VibrateManager.h"
#include "platform/prefab/ComponentRegistry.h"

namespace lumora {

// The strings are the keys that scene data is written with, so a C++ member can be renamed freely,
// but a changed string no longer matches existing scenes.
void RegisterAudioComponents(engine::ComponentRegistry& registry) {
  registry.Register<SoundManager>("SoundManager", [](engine::FieldReader& f, SoundManager& c) {
    f.Field("loadAllSoundsAtStart", c.loadAllSoundsAtStart);
    f.Field("soundPath", c.soundPath);
    f.Field("soundIntro", c.soundIntro);
    f.Ref("soundToggle", c.soundToggle);
    f.Field("soundObjTempList", c.soundObjTempList);
    f.Ref("parrentTransform", c.parrentTransform);
  });
  registry.Register<MusicManager>("MusicManager", [](engine::FieldReader& f, MusicManager& c) {
    f.Ref("audioSourceReal", c.audioSourceReal);
    f.Asset("defaultClip", c.defaultClip);
    f.Ref("musicToggle", c.musicToggle);
    f.Field("maxVolume", c.maxVolume);
  });
  registry.Register<VibrateManager>(
      "VibrateManager", [](engine::FieldReader& f, VibrateManager& c) { f.Ref("vibrateToggle", c.vibrateToggle); });
  registry.Register<MusicTracks>("MusicTracks", [](engine::FieldReader& f, MusicTracks& c) {

    f.Field("homeTrack", c.homeTrack);
    f.Field("playTrack", c.playTrack);
  });
}

}  // namespace lumora
