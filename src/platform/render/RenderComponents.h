#pragma once
// Registers the render components with the prefab format, so scene and level files can name
// them. Header-only on purpose: the caller (the program, a test) already links the prefab
// library, and the render library stays free of it.
//
//   {"type": "Camera", "fields": {"orthographicSize": 7.5, "backgroundColor": "#202030",
//                                 "fitToScreen": true, "designHalfHeight": 7.5}}
//   {"type": "SpriteRenderer", "fields": {"sprite": "images/face", "color": [1, 1, 1, 0.5],
//                                         "flipX": false, "flipY": false,
//                                         "sortingLayer": 0, "sortingOrder": 3}}
//   {"type": "LineRenderer", "fields": {"positions": [[0, 0], [1, 2]], "width": 0.1,
//                                       "startWidth": .., "endWidth": .., "color": "#ff0000",
//                                       "startColor": .., "endColor": .., "useWorldSpace": true,
//                                       "loop": false, "sortingLayer": 0, "sortingOrder": 0}}
//   {"type": "SkeletonRenderer", "fields": {"sortingLayer": 0, "sortingOrder": 1}}
//   {"type": "SlotFollower", "fields": {"skeleton": "Girl#SkeletonAnimation", "slot": "mask"}}

#include <memory>

#include "platform/prefab/ComponentRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/SkeletonRenderer.h"
#include "platform/render/SlotFollower.h"
#include "platform/skeleton/SkeletonComponent.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"

namespace engine {

inline void RegisterRenderComponents(ComponentRegistry& registry) {
  registry.Register<Camera>("Camera", [](FieldReader& f, Camera& c) {
    f.Field("orthographicSize", c.orthographicSize);
    f.Field("backgroundColor", c.backgroundColor);
    f.Field("fitToScreen", c.fitToScreen);
    f.Field("designHalfHeight", c.designHalfHeight);
  });
  registry.Register<SpriteRenderer>("SpriteRenderer", [](FieldReader& f, SpriteRenderer& c) {
    std::shared_ptr<Sprite> sprite;
    if (f.Has("sprite")) {
      f.Asset("sprite", sprite);
      c.sprite = sprite;
    }
    f.Field("color", c.color);
    f.Field("flipX", c.flipX);
    f.Field("flipY", c.flipY);
    f.Field("sortingLayer", c.sortingLayer);
    f.Field("sortingOrder", c.sortingOrder);
  });
  registry.Register<LineRenderer>("LineRenderer", [](FieldReader& f, LineRenderer& c) {
    std::vector<Vector3> positions;
    if (f.Has("positions")) {
      f.Field("positions", positions);
      c.SetPositions(positions);
    }
    float width = 0;
    if (f.Has("width")) {
      f.Field("width", width);
      c.SetWidth(width);
    }
    f.Field("startWidth", c.startWidth);
    f.Field("endWidth", c.endWidth);
    Color color;
    if (f.Has("color")) {
      f.Field("color", color);
      c.SetColor(color);
    }
    f.Field("startColor", c.startColor);
    f.Field("endColor", c.endColor);
    f.Field("useWorldSpace", c.useWorldSpace);
    f.Field("loop", c.loop);
    f.Field("sortingLayer", c.sortingLayer);
    f.Field("sortingOrder", c.sortingOrder);
  });
  registry.Register<SkeletonRenderer>("SkeletonRenderer", [](FieldReader& f, SkeletonRenderer& c) {
    f.Field("sortingLayer", c.sortingLayer);
    f.Field("sortingOrder", c.sortingOrder);
  });
  registry.Register<SlotFollower>("SlotFollower", [](FieldReader& f, SlotFollower& c) {
    f.Ref("skeleton", c.skeleton);
    f.Field("slot", c.slot);
  });
}

}  // namespace engine
