#pragma once
// The world's pointer listener (priority 100, after the UI): a press goes to the topmost 2D
// collider under the finger (Physics2D::OverlapPoint of the main camera's world point), and
// that object keeps the finger until it lifts. Created with the first collider.
//
// Frame table (events queued before the frame; "world(p)" = the main camera's world point):
//   frame | pointer event         | pressed object's handlers receive
//   N     | Down at p on collider | OnPointerDown2D(world(p))
//   N+1   | none, still held      | OnPointerDrag2D(world(p))   one per frame while held
//   N+2   | Move to q             | OnPointerDrag2D(world(q))   one per Move event
//   N+3   | Up at q               | OnPointerUp2D(world(q))
//   -     | Down on UI            | nothing: the UI took the press, the world never sees it
//   -     | Down on no collider   | nothing until the next Down
// Down and Up in one frame give OnPointerDown2D then OnPointerUp2D, with no drag between.
// Cancel ends the press with OnPointerUp2D at the last position. Handlers must be active and
// enabled to be called; if the pressed object is destroyed, the rest of that press is dropped.

#include "platform/input/Input.h"
#include "platform/scene/Object.h"

namespace engine {

class GameObject;

class PointerInput2D : public Subsystem, public PointerListener {
 public:
  static constexpr int kPriority = 100;

  explicit PointerInput2D(Engine& engine);
  ~PointerInput2D() override;

  int pointerPriority() const override { return kPriority; }
  bool OnPointer(const PointerEvent& event) override;
  // Runs after Input's EarlyUpdate: sends the drag of a frame in which the finger did not move.
  void EarlyUpdate() override;

  GameObject* pressedObject() const { return pressed_.get(); }

 private:
  enum class Call { Down, Drag, Up };
  bool WorldPoint(Vector2 screen, Vector3& out);
  void Send(GameObject& object, Call call, Vector3 world);

  Input& input_;
  bool capturing_ = false;
  Ref<GameObject> pressed_;
  bool pressedThisFrame_ = false;
  bool draggedThisFrame_ = false;
  bool warnedNoCamera_ = false;
};

}  // namespace engine
