#pragma once
// Marks a wall collider of a drawing level. It only looks: its trigger callbacks compare the
// other collider's tag with "Line" and change nothing; the stroke's wall hits are found by
// DrawCondition's point query.

#include <string>

#include "platform/physics2d/Collider2D.h"
#include "platform/physics2d/TriggerHandler2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace lumora {

class Wall : public engine::Component, public engine::TriggerHandler2D {
 public:
  engine::Ref<engine::Component> level;  // the hint-and-drag level the wall belongs to

  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void OnTriggerExit2D(engine::Collider2D& other) override;

  std::string TypeName() const override { return "Wall"; }
};

}  // namespace lumora
