#pragma once
// Registers the skeleton components with the prefab format, so scene and level files can name
// them. Header-only on purpose: the caller (the program, a test) already links the prefab
// library, and the skeleton library stays free of it.
//
//   {"type": "SkeletonAnimation", "fields": {"skeletonDataAsset": "girl", "initialSkinName": "",
//                                            "startingAnimation": "idle", "startingLoop": true,
//                                            "timeScale": 1, "unscaledTime": false}}
//   {"type": "SkeletonGraphic", "fields": { the same }}
//
// `skeletonDataAsset` names a file of assets/skeletons (without ".json"), loaded and shared
// through the running engine's SkeletonAssets; an unknown name fails the file. A world skeleton
// is drawn by a SkeletonRenderer on the same object (render/RenderComponents.h).

#include <string>

#include "platform/prefab/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonGraphic.h"

namespace engine {

namespace detail {

inline void ReadSkeletonFields(FieldReader& f, SkeletonComponent& c) {
  if (f.Has("skeletonDataAsset")) {
    std::string name;
    f.Field("skeletonDataAsset", name);
    c.skeletonDataAsset = Engine::Get().Service<SkeletonAssets>().Get(name);
    if (!c.skeletonDataAsset) f.Fail("skeletonDataAsset", "no skeleton '" + name + "' in assets/skeletons");
  }
  f.Field("initialSkinName", c.initialSkinName);
  f.Field("startingAnimation", c.startingAnimation);
  f.Field("startingLoop", c.startingLoop);
  f.Field("timeScale", c.timeScale);
  f.Field("unscaledTime", c.unscaledTime);
}

}  // namespace detail

inline void RegisterSkeletonComponents(ComponentRegistry& registry) {
  registry.Register<SkeletonAnimation>("SkeletonAnimation",
                                       [](FieldReader& f, SkeletonAnimation& c) { detail::ReadSkeletonFields(f, c); });
  registry.Register<SkeletonGraphic>("SkeletonGraphic",
                                     [](FieldReader& f, SkeletonGraphic& c) { detail::ReadSkeletonFields(f, c); });
}

}  // namespace engine
