#pragma once
// A tool the player moves in a level: it follows the finger while held, snaps home a moment
// after release (reporting the drop with CheckDrag), falls into the scene from above when its
// step starts and flies away when the step ends. The levels lock and unlock it and read its
// position; the tool itself knows nothing about steps.
//
// Needs a 2D collider on its own object: the world's pointer listener (PointerInput2D) hands
// press, drag and release of the topmost collider under the finger to this component. The
// finger's world point is the main camera's conversion of the pointer's screen position.
//
// Frame table for one press-drag-release on the tool's collider (events arrive between frames):
//   frame | pointer        | isLock | what the tool does
//   N     | Down on tool   | clear  | isDragging set; finger and tool positions remembered
//   N     | Down on tool   | set    | nothing (isDragging stays clear, so a later unlock while
//         |                |        | still held does not make it follow: it must be pressed again)
//   N+1.. | held / moved   | clear  | position = tool at press + (finger now - finger at press),
//         |                |        | all three axes, every frame (also when the finger is still),
//         |                |        | only while isDragging and isPlaying
//   N+1.. | held / moved   | set    | nothing: the tool stays where it is
//   M     | Up             | clear  | isDragging and alreadyPlaySound cleared; with autoBack:
//         |                |        | CheckDrag(tool object) posted now, BackToOriginPos(0) 0.1 s
//         |                |        | later (real time); without autoBack it stays where dropped.
//         |                |        | A press taken while locked and released unlocked reports too.
//   M     | Up             | set    | nothing (isDragging stays set, the tool stays put)
// A lock taken during a drag stops the following at once and makes the release do nothing.
//
// CheckDrag's argument is the tool's object as an `engine::GameObject*` in the std::any.

#include <cstdint>
#include <string>

#include "platform/math/Math.h"
#include "platform/physics2d/PointerHandler2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace engine {
class SkeletonAnimation;
}  // namespace engine

namespace lumora {

class MakeupStepInfo;

class DragDrop : public engine::Component, public engine::PointerHandler2D {
 public:
  // --- Fields (level content and run-time state) ---
  bool isDragging = false;                    // a press on the tool is being followed
  bool isPlaying = false;                     // the tool may be dragged; set when the tool starts
  bool isLock = false;                        // the tool ignores the finger; the levels write it directly
  bool alreadyPlaySound = false;              // cleared on release; nothing in the game sets it
  bool autoBack = true;                       // on release, report the drop and snap back home
  int32_t flyAwayType = 4;                    // fly-away direction: 1 up, 2 down, 3 left, 4 right, else none
  engine::Vector3 mouseDragStartPosition{};   // finger's world point at the press
  engine::Vector3 spriteDragStartPosition{};  // tool's world position at the press
  engine::Vector3 originPos{};                // home (world position)
  float moveDistance = 30;                    // length of the fall-in and fly-away paths
  engine::Ref<MakeupStepInfo> belongStep;     // not used

  // --- Operations the levels call ---
  // Makes the current world position the home position.
  void NewOriginPos();
  // Goes home: tweens there over `time` seconds (default ease), or jumps there when `time` is
  // 0; then sets the tool's skeleton (if any) to "idle" on track 0, not looping.
  void BackToOriginPos(float time);
  // Falls in from `moveDistance` above home (ease-out quadratic, moveDistance / 25 seconds)
  // with the sound "item_tren_troi_roi_xuong"; with `skip` silently and at once. Returns the
  // fall's duration in seconds (0 with `skip`).
  virtual float DisplayToolFall(bool skip);
  // Flies `moveDistance` away from home in the direction of `flyAwayType` (ease-out quadratic,
  // moveDistance / 15 seconds, after a delay of 0.5 s). Returns the flight's duration without
  // the delay (0 with `skip`); the level hides the tool that long after the call.
  virtual float DisplayToolFlyAway(bool skip);
  // Sets isLock.
  void Lock(bool lock);

  // The skeleton the tool shows (on its own object, else the first one below it, hidden ones
  // included); nullptr for a plain sprite tool.
  engine::SkeletonAnimation* SkeletonAnim() const;

  // --- Engine hooks ---
  void Start() override;  // originPos <- current position; isPlaying <- true
  void OnPointerDown2D(engine::Vector3 world) override;
  void OnPointerDrag2D(engine::Vector3 world) override;
  void OnPointerUp2D(engine::Vector3 world) override;

  std::string TypeName() const override { return "DragDrop"; }
};

}  // namespace lumora
