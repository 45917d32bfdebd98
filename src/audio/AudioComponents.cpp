#include "audio/AudioComponents.h"

#include "audio/SoundManager.h"
#include "platform/prefab/ComponentRegistry.h"

namespace lumora {

void RegisterAudioComponents(engine::ComponentRegistry& registry) {
  registry.Register<SoundManager>("SoundManager", [](engine::FieldReader& f, SoundManager& c) {
    f.Field("loadAllSoundsAtStart", c.loadAllSoundsAtStart);
    f.Field("soundPath", c.soundPath);
    f.Field("soundIntro", c.soundIntro);
    f.Ref("soundToggle", c.soundToggle);
    f.Field("soundObjTempList", c.soundObjTempList);
    f.Ref("parrentTransform", c.parrentTransform);
  });
}

}  // namespace lumora
