#pragma once
// One call that registers every engine component type with the prefab format, for the
// program, the content check and tests:
//
//   engine::RegisterEngineComponents(engine::ComponentRegistry::Get());
//   lumora::RegisterGameComponents(engine::ComponentRegistry::Get());   // then the game's own
//
// Each facility that has its own registration (render/RenderComponents.h,
// physics2d/Physics2DComponents.h, ui/UIComponents.h, scratch/ScratchComponents.h,
// skeleton/SkeletonComponents.h) is called from here; facilities without
// one yet are registered below. Header-only on purpose: the prefab library does not link the
// facilities it names here, the caller does.

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics2d/Physics2DComponents.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/render/RenderComponents.h"
#include "platform/scratch/ScratchComponents.h"
#include "platform/skeleton/SkeletonComponents.h"
#include "platform/ui/UIComponents.h"

namespace engine {

inline void RegisterEngineComponents(ComponentRegistry& registry) {
  RegisterRenderComponents(registry);
  RegisterPhysics2DComponents(registry);
  RegisterUIComponents(registry);
  RegisterScratchComponents(registry);
  RegisterSkeletonComponents(registry);

  //   {"type": "AudioSource", "fields": {"clip": "Sounds/Button", "volume": 0.8, "pitch": 1,
  //                                      "loop": false, "mute": false, "playOnAwake": false}}
  registry.Register<AudioSource>("AudioSource", [](FieldReader& f, AudioSource& c) {
    std::shared_ptr<AudioClip> clip = c.clip();
    f.Asset("clip", clip);
    c.SetClip(clip);
    float volume = c.volume();
    f.Field("volume", volume);
    c.SetVolume(volume);
    float pitch = c.pitch();
    f.Field("pitch", pitch);
    c.SetPitch(pitch);
    bool loop = c.loop();
    f.Field("loop", loop);
    c.SetLoop(loop);
    bool mute = c.mute();
    f.Field("mute", mute);
    c.SetMute(mute);
    f.Field("playOnAwake", c.playOnAwake);
  });
}

}  // namespace engine
