#pragma once
// Records the player's stroke as a visible line and notes, while the finger moves, whether it
// passed over a "Hint" collider and whether it touched a "Wall" collider. When the finger
// lifts it posts the stroke for judgement (CheckDraw with a CheckData); the drawing zones
// judge it during the post, while the line still exists, and the line is destroyed after.
// It looks at neither the level's state nor open popups: an active DrawCondition always draws.
//
// Input is read by polling the engine's pointer (the first touch on a phone, the primary mouse
// button elsewhere; a second finger is never seen). Frame table for one stroke, events
// arriving between frames, every position inside `drawArea`:
//   frame | pointer this frame  | what happens
//   N     | went down at p      | CreateLine (line = [w(p), w(p)], fingerPositions = [p, p]),
//         |                     | isDrawing set; then, as it is held: UpdateLine (+ w(p), sound
//         |                     | "tieng_ve" unless playing) and CheckTouch at p
//   N+1.. | held at q (moved or | UpdateLine (+ w(q), one point every frame, also when still)
//         | not)                | and CheckTouch at q (the first collider there: "Wall" sets
//         |                     | touchWall, else "Hint" sets touchHint)
//   M     | went up             | (isDrawing) DetectShape: CheckDraw posted, touchHint and
//         |                     | touchWall cleared, the line destroyed; isDrawing cleared
//   -     | down and up in one  | CreateLine then DetectShape: a stroke of two points
//         | frame               |
//   -     | outside drawArea    | nothing at all in that frame (no point, no down, no up); a
//         |                     | lift there leaves the stroke open until a lift inside
// w(p) is the main camera's world point of p at depth DefaultZ. When the pointer is not held
// its last position stays in virtualKeyPosition.

#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/prefab/Prefab.h"
#include "platform/render/DrawList.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"

namespace lumora {

class DrawCondition : public engine::Component {
 public:
  // Which input the device has. The engine folds touch and mouse into one pointer, so both
  // read the same state; the field says what the player is using.
  enum class Platform { Desktop, Android, IPhonePlayer };

  // --- Fields ---
  std::shared_ptr<engine::Prefab> linePrefab;      // the line template (an object with a LineRenderer)
  engine::Ref<engine::GameObject> currentLine;     // the stroke being drawn, may be empty
  engine::Vector3 virtualKeyPosition{};            // the finger's screen position (z 0)
  std::vector<engine::Vector2> fingerPositions;    // screen positions of the current stroke
  Platform platform = Platform::Desktop;           // read when the component starts
  engine::Ref<engine::LineRenderer> lineRenderer;  // the line of currentLine, may be empty
  engine::Rect drawArea;                           // screen pixels; the whole screen at start
  float DefaultZ = 9;                              // camera distance of the stroke's points
  bool isDrawing = false;
  bool touchHint = false;
  bool touchWall = false;

  // --- Stroke steps (called by Update; see the table above) ---
  void CreateLine();
  void UpdateLine();
  void CheckTouch();
  void DetectShape();

  // The platform this build runs on.
  static Platform CurrentPlatform();

  void Start() override;
  void Update() override;

  std::string TypeName() const override { return "DrawCondition"; }

 private:
  // The finger's world point at depth DefaultZ; false without a main camera.
  bool FingerWorldPoint(engine::Vector3& out);
  bool warnedNoCamera_ = false;
  bool warnedNoLine_ = false;
};

}  // namespace lumora
