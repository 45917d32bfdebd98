#pragma once
// Registers the scratch mask with the prefab format, so scene and level files can name it.
// Header-only on purpose: the caller (the program, a test) already links the prefab library,
// and the scratch library stays free of it.
//
//   {"type": "ScratchMask", "fields": {"picture": "levels/pictures/lipstick", "mode": "Restore",
//                                      "brushRadius": 14, "inputEnabled": false, "color": "#ffffff",
//                                      "sortingLayer": 0, "sortingOrder": 6}}
//
// `mode` is read before `picture`: a new picture starts hidden (Restore) or shown (Erase).
// Pixels per unit and pivot come from the picture's sprite.

#include <memory>

#include "platform/prefab/ComponentRegistry.h"
#include "platform/render/Sprite.h"
#include "platform/scratch/ScratchMask.h"

namespace engine {

inline void RegisterScratchComponents(ComponentRegistry& registry) {
  registry.RegisterEnum<ScratchMode>("ScratchMode",
                                     {{"Erase", ScratchMode::Erase}, {"Restore", ScratchMode::Restore}});
  registry.Register<ScratchMask>("ScratchMask", [](FieldReader& f, ScratchMask& c) {
    f.Field("mode", c.mode);
    if (f.Has("picture")) {
      std::shared_ptr<Sprite> sprite;
      f.Asset("picture", sprite);
      if (sprite) c.SetSprite(*sprite);
    }
    f.Field("brushRadius", c.brushRadius);
    f.Field("inputEnabled", c.inputEnabled);
    f.Field("color", c.color);
    f.Field("sortingLayer", c.sortingLayer);
    f.Field("sortingOrder", c.sortingOrder);
  });
}

}  // namespace engine
