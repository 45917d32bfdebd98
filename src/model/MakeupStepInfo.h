#pragma once
// One target zone of a step: a component on the zone's object in the level template. It has
// no per-frame behaviour; the makeover level reads and writes its fields.
//
// When the zone wakes, `target` becomes its first child and `sc` the first scratch mask on
// the zone's object or below it, hidden objects included (a zone's picture often starts
// hidden); both stay empty when there is none.

#include <cstdint>
#include <vector>

#include "model/MakeupAnimation.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace engine {
class ScratchMask;
}  // namespace engine

namespace lumora {

class MakeupStepInfo : public engine::Component {
 public:
  std::vector<MakeupAnimation> makeupAnimation;  // played when the zone is treated
  float distance = 0.5f;                         // drag steps: reach of the tool's working point
  bool hideToolBeforeNextStep = false;           // hide the tool during the zone's action
  engine::Ref<engine::Transform> target;         // set on wake: the first child
  engine::Ref<engine::ScratchMask> sc;           // set on wake: the zone's mask, may be empty
  bool hideScratch = false;
  bool hideFirst = true;
  float ratio = 0.0f;     // erase and restore steps: completion share 0..1
  int32_t soundType = 0;  // PIMPLE_POPPING: variant of the action sound
  bool isFinish = false;

  void Awake() override;
};

}  // namespace lumora
