#pragma once
// Plays a live makeover level the way a person would, through the pointer only (mouse events
// entering the engine's pointer boundary, as the window's do): it presses on
// the step's tool, drags it so the tool's working point reaches each zone's target, rubs it
// row by row over the pictures of erase and restore zones, draws a stroke along the shape of
// a drawing zone, and keeps its hands off during intros, actions and automatic steps. It
// reads the level's public state (current step, phase, zones, where the tool and its working
// point are) to decide where to move, and turns world points into window pixels with the main
// camera. Whether the tool is in hand it judges as a person does: by whether the tool moves
// with the finger, never by the tool's own flags.
//
// Call Tick once per frame before the engine steps; the events it injects reach the game at
// the start of that frame, as real input does. What it does per frame, by the level's state:
//   state            | finger
//   not IDLE         | lifted if the tool left the finger (an action took it); otherwise left alone
//   IDLE, DRAG       | tool at rest: press on it, nudge it to see it follow; held: move the working point
//                    | toward the first unfinished zone's target (at most kStep per frame)
//   IDLE, ERASE/RESTORE | held: follow a row-by-row path over the first unfinished zone's mask
//   IDLE, DRAW       | down at the shape's left end, an arched stroke to its right end, up;
//                    | again after a pause if the stroke was not taken
//   IDLE, AUTO       | nothing
// A press the tool did not take, or a zone that does not finish, is given up after a while
// and tried again, so a bot never holds on forever.
//
// A hint-and-drag level (Level) it plays as a person following the hand does: the step the
// hint would show (the first counted one not won whose dependencies are won), its item pressed
// on its tray and dragged so its centre reaches the target (NEAR), to the nearest free point of
// the screen far enough from the target (FAR), or only tapped (TOUCH); then the finger lifts
// and the level judges the drop. While a drop is played (the level locks input), during the
// intro and after the win it keeps its hands off. Decoys it leaves alone.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/input/PointerBoundary.h"
#include "platform/math/Math.h"
#include "platform/scene/Object.h"

namespace lumora {

class DragDrop;
class Level;
class LevelMakeUp;
class MakeupStepInfo;
struct MakeupStepData;

class Bot {
 public:
  static constexpr float kStep = 0.22f;      // world units the finger moves per frame at most
  static constexpr int kGiveUpFrames = 600;  // a zone that does not finish in this long is retried

  explicit Bot(LevelMakeUp* level);
  explicit Bot(Level* level);

  void Tick();

  bool fingerDown() const { return down_; }
  // Lets go of whatever the finger holds, as a player does to tap a button on screen.
  void Lift() { Up(); }
  int64_t presses() const { return presses_; }

 private:
  void PlayDrag(MakeupStepData& step);
  void PlayRub(MakeupStepData& step);
  void PlayDraw(MakeupStepData& step);
  void PlayHintLevel(Level& level);
  // Where a FAR item is taken: the free point of the visible world nearest to the item that
  // lies at least `distance` (and a margin) from the target.
  engine::Vector3 FarPoint(engine::Vector3 item, engine::Vector3 target, float distance) const;
  // Counts the frames the tool has stood still.
  void TrackRest(const DragDrop* tool);

  // Presses on the tool when it rests; true while the tool follows the finger.
  bool HoldTool(DragDrop& tool);
  // The tool stands where the finger holding it put it (what a person feels as "in hand").
  bool Follows(const DragDrop& tool) const;
  // Moves the finger so the working point heads for `goal`; true once it is there.
  bool SteerWorkingPoint(const MakeupStepData& step, DragDrop& tool, engine::Vector3 goal);
  // The same for a point `offset` from the tool's position.
  bool SteerPoint(DragDrop& tool, engine::Vector3 offset, engine::Vector3 goal);
  void PlanRows(const MakeupStepInfo& zone);

  // The finger enters the pointer boundary as a mouse does; each returns the world point the
  // game sees for it.
  engine::Vector3 Press(engine::RawPointerKind kind, engine::Vector3 world);
  void Down(engine::Vector3 world);
  void MoveTo(engine::Vector3 world);
  void Up();

  engine::Ref<LevelMakeUp> level_;
  engine::Ref<Level> hint_;
  bool down_ = false;
  engine::Vector3 finger_{};      // world point of the finger, as the game sees it
  engine::Vector3 grabFinger_{};  // the finger and the tool when the press began
  engine::Vector3 grabTool_{};
  bool moved_ = false;            // the finger moved since the press
  int64_t presses_ = 0;

  int32_t stepIndex_ = -1;
  engine::Vector3 lastToolPos_{};
  int restFrames_ = 0;     // frames the tool has not moved
  int pressFrames_ = 0;    // frames since the press, until the tool follows
  int zoneFrames_ = 0;     // frames spent on the current zone
  const MakeupStepInfo* zone_ = nullptr;
  std::vector<engine::Vector3> path_;  // rub rows or the stroke, in world points
  size_t pathAt_ = 0;
  int rubPass_ = 0;
  int drawWait_ = 0;
  std::optional<engine::Vector3> farGoal_;  // where the current FAR item goes
};

}  // namespace lumora
