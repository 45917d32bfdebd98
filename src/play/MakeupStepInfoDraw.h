#pragma once
// A zone of a DRAW step: judges every stroke that DrawCondition posts (CheckDraw). A stroke is
// accepted when it touched a hint, touched no wall, and its box matches the zone's shape in
// size; then the zone posts WinDraw and the makeover level finishes the step's zones. Every
// active drawing zone judges every stroke against its own shape.
//
// While active, the shape (`drawObject`) is transparent black: its bounds still serve the
// check. The hint sprites stay as authored: they are the dotted guide the player draws along.

#include <any>
#include <string>
#include <vector>

#include "model/MakeupStepInfo.h"
#include "platform/math/Math.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"

namespace lumora {

class MakeupStepInfoDraw : public MakeupStepInfo {
 public:
  MakeupStepInfoDraw();

  engine::Ref<engine::SpriteRenderer> drawObject;          // the shape; its world bounds are the reference size
  bool lineEnterWall = false;                              // set by OnChildTriggerEnter, cleared by ...Exit; not read
  engine::Ref<engine::GameObject> hintGroup;               // parent of the hint sprites
  std::vector<engine::Ref<engine::SpriteRenderer>> hints;  // every sprite below hintGroup (on enable)
  engine::Color originColor{0, 0, 0, 1};                   // not read
  engine::Color hideColor{0, 0, 0, 0};                     // not read
  float minArea = 0.2f;                                    // accepted size ratio, lower bound (exclusive)
  float maxArea = 2.0f;                                    // accepted size ratio, upper bound (exclusive)

  // CheckDraw handler (Normal tier): the argument is a CheckData; an empty one is ignored.
  void OnCheckLevelDrawHandler(const std::any& data);
  // The stroke's box against the shape's world bounds. The box starts at minX = minY = 100
  // and maxX = maxY = 0 (not at the first point), so it always reaches 0 on an axis where
  // every point lies on one side of 0; each side is at least 0.15. Accepted when
  // minArea < (w * h) / (shape width * shape height) < maxArea.
  bool PassSize(const engine::LineRenderer* lineRenderer);

  void OnChildTriggerEnter(engine::Collider2D& other);
  void OnChildTriggerExit(engine::Collider2D& other);

  void OnEnable() override;
  void OnDisable() override;

  std::string TypeName() const override { return "MakeupStepInfoDraw"; }
};

}  // namespace lumora
