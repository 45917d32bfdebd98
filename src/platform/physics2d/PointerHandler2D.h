#pragma once
// Implemented by components that want the finger on the colliders of their own object (a
// draggable tool, a 2D button). Positions are world points of the finger, converted from the
// screen by the main camera. See PointerInput2D.h for which frame calls what.

#include "platform/math/Math.h"

namespace engine {

class PointerHandler2D {
 public:
  virtual ~PointerHandler2D() = default;
  // The finger went down on this object's collider, and it was the topmost one there.
  virtual void OnPointerDown2D(Vector3 /*world*/) {}
  // Every later frame while the finger that pressed this object is held, moved or not.
  virtual void OnPointerDrag2D(Vector3 /*world*/) {}
  // That finger lifted (or was cancelled), wherever it is now.
  virtual void OnPointerUp2D(Vector3 /*world*/) {}
};

}  // namespace engine
