#pragma once
// Registers the 2D colliders with the prefab format. Header-only, like RenderComponents.h: the
// caller links the prefab library, this facility stays free of it. The tag comes from the
// object ("tag" of the object in the file).
//
//   {"type": "BoxCollider2D", "fields": {"isTrigger": true, "offset": [0, 0.5], "size": [2, 1]}}
//   {"type": "CircleCollider2D", "fields": {"radius": 0.4}}
//   {"type": "PolygonCollider2D", "fields": {"points": [[0, 0], [1, 0], [0, 1]]}}

#include "platform/physics2d/BoxCollider2D.h"
#include "platform/physics2d/CircleCollider2D.h"
#include "platform/physics2d/PolygonCollider2D.h"
#include "platform/prefab/ComponentRegistry.h"

namespace engine {

inline void RegisterPhysics2DComponents(ComponentRegistry& registry) {
  auto common = [](FieldReader& f, Collider2D& c) {
    f.Field("isTrigger", c.isTrigger);
    f.Field("offset", c.offset);
  };
  registry.Register<BoxCollider2D>("BoxCollider2D", [common](FieldReader& f, BoxCollider2D& c) {
    common(f, c);
    f.Field("size", c.size);
  });
  registry.Register<CircleCollider2D>("CircleCollider2D", [common](FieldReader& f, CircleCollider2D& c) {
    common(f, c);
    f.Field("radius", c.radius);
  });
  registry.Register<PolygonCollider2D>("PolygonCollider2D", [common](FieldReader& f, PolygonCollider2D& c) {
    common(f, c);
    f.Field("points", c.points);
  });
}

}  // namespace engine
