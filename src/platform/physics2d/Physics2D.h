#pragma once
// Point queries against the 2D colliders of the running engine. Triggers are found too.
// "Topmost" is what the player sees on top: the higher sorting layer, then the higher order in
// layer of a renderer on the collider's object (none counts as layer 0, order 0), then the
// smaller z (nearer the camera), then the collider created last.

#include <vector>

#include "platform/math/Math.h"

namespace engine {

class Collider2D;

class Physics2D {
 public:
  static Collider2D* OverlapPoint(Vector2 point);                  // the topmost collider there, or nullptr
  static std::vector<Collider2D*> OverlapPointAll(Vector2 point);  // topmost first
  // True when `a` is drawn above `b` by the rule above.
  static bool IsAbove(const Collider2D& a, const Collider2D& b);
};

}  // namespace engine
