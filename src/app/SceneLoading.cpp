#include "app/SceneLoading.h"

#include "app/DemoClickSound.h"
#include "app/DemoDragTool.h"
#include "app/DemoFader.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/physics2d/Physics2DComponents.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/Prefab.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/Engine.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/ui/UIComponents.h"

namespace lumora {

namespace {

// Engine components whose facility has no registration of its own yet; a facility's own
// registration (made before this runs) wins.
void RegisterMissingEngineComponents(engine::ComponentRegistry& registry) {
  if (!registry.Has("AudioSource")) {
    registry.Register<engine::AudioSource>("AudioSource", [](engine::FieldReader& f, engine::AudioSource& c) {
      std::shared_ptr<engine::AudioClip> clip;
      if (f.Has("clip")) {
        f.Asset("clip", clip);
        c.SetClip(clip);
      }
      float volume = c.volume(), pitch = c.pitch();
      bool loop = c.loop(), mute = c.mute();
      f.Field("volume", volume);
      f.Field("pitch", pitch);
      f.Field("loop", loop);
      f.Field("mute", mute);
      f.Field("playOnAwake", c.playOnAwake);
      c.SetVolume(volume);
      c.SetPitch(pitch);
      c.SetLoop(loop);
      c.SetMute(mute);
    });
  }
  if (!registry.Has("SkeletonAnimation")) {
    registry.Register<engine::SkeletonAnimation>(
        "SkeletonAnimation", [](engine::FieldReader& f, engine::SkeletonAnimation& c) {
          std::string name;
          if (f.Has("skeletonDataAsset")) {
            f.Field("skeletonDataAsset", name);
            c.skeletonDataAsset = engine::Engine::Get().Service<engine::SkeletonAssets>().Get(name);
            if (!c.skeletonDataAsset) f.Fail("skeletonDataAsset", "no skeleton '" + name + "' in assets/skeletons");
          }
          f.Field("initialSkinName", c.initialSkinName);
          f.Field("startingAnimation", c.startingAnimation);
          f.Field("startingLoop", c.startingLoop);
          f.Field("timeScale", c.timeScale);
          f.Field("unscaledTime", c.unscaledTime);
        });
  }
}

}  // namespace

void RegisterAppComponents() {
  engine::ComponentRegistry& registry = engine::ComponentRegistry::Get();
  engine::RegisterRenderComponents(registry);
  engine::RegisterUIComponents(registry);
  engine::RegisterPhysics2DComponents(registry);
  RegisterMissingEngineComponents(registry);
  registry.Register<DemoDragTool>("DemoDragTool",
                                  [](engine::FieldReader& f, DemoDragTool& c) { f.Field("liftScale", c.liftScale); });
  registry.Register<DemoClickSound>("DemoClickSound", [](engine::FieldReader& f, DemoClickSound& c) {
    f.Asset("clip", c.clip);
    f.Field("volume", c.volume);
  });
  registry.Register<DemoFader>("DemoFader", [](engine::FieldReader& f, DemoFader& c) {
    f.Field("low", c.low);
    f.Field("high", c.high);
    f.Field("period", c.period);
  });
}

bool LoadSceneFile(const std::filesystem::path& file, std::string* error) {
  std::string reason;
  auto prefab = engine::Prefab::LoadFile(file, &reason);
  if (!prefab) {
    if (error) *error = reason.empty() ? "cannot load scene " + file.string() : reason;
    return false;
  }
  prefab->InstantiateAll();
  return true;
}

}  // namespace lumora
