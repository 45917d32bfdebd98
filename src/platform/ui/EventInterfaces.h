#pragma once
// What the EventSystem tells UI components about the finger. A component implements the
// interfaces it cares about; the EventSystem finds the first object, from the hit raycast
// target up through its parents, that has an active and enabled component implementing the
// interface, and calls every such component on that object.
//
// Frame table for one press on a control (events queued before the frame):
//   frame | pointer event                      | calls
//   N     | Down on the control                | OnPointerDown
//   N+1   | Move, less than the drag threshold | -
//   N+2   | Move past the threshold            | OnBeginDrag, OnDrag on the drag receiver; if that
//         |                                    | is not the pressed object: OnPointerUp there and
//         |                                    | no click for this press
//   N+3   | Move                               | OnDrag
//   N+4   | Up                                 | OnPointerUp; OnPointerClick if still eligible and
//         |                                    | released over the same click receiver; OnEndDrag
// A receiver that opts out of the threshold (a slider) gets OnBeginDrag/OnDrag on the first Move.
// Cancel gives OnPointerUp and OnEndDrag, never a click.

#include "platform/math/Math.h"
#include "platform/scene/Object.h"

namespace engine {

class GameObject;

struct PointerEventData {
  Vector2 position{};                     // screen pixels, origin top-left (as Input)
  Vector2 delta{};                        // since the previous event of this press, screen pixels
  Vector2 pressPosition{};                // where the press began
  Ref<GameObject> pointerPress;           // receiver of down/up/click; empty once a drag took over
  Ref<GameObject> pointerDrag;            // receiver of drags, if any
  Ref<GameObject> pointerCurrentRaycast;  // the raycast target under the finger at this event
  bool dragging = false;
  bool eligibleForClick = false;
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& data) = 0;
};

class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& data) = 0;
};

// A press and release on the same receiver without a drag in between. A toggle or any other
// tappable control implements this one.
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& data) = 0;
};

class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnBeginDrag(const PointerEventData& /*data*/) {}
  virtual void OnDrag(const PointerEventData& data) = 0;
  virtual void OnEndDrag(const PointerEventData& /*data*/) {}
  // False: drags start on the first move, without waiting for the drag threshold.
  virtual bool useDragThreshold() const { return true; }
};

}  // namespace engine
