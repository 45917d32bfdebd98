#pragma once
// One step of a hint-and-drag level: which item goes where, how the drop is judged, and the
// reaction the character plays when the step is won.

#include <cstdint>
#include <string>
#include <vector>

#include "flow/InteractType.h"
#include "model/SlotChange.h"
#include "platform/scene/Object.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace lumora {

struct StepData {
  engine::Ref<engine::GameObject> item;  // carries a DragDrop
  int32_t index = 0;                     // numbers the voice line when the level's isOrderAnim is off
  engine::Ref<engine::Transform> target;
  float distance = 0;                    // for NEAR and FAR
  InteractType interactType = InteractType::NEAR;
  bool isTrue = true;                    // counts for the win; off: a decoy, playable again and again
  std::string animName;                  // reaction
  std::string animLoop;                  // looped afterwards
  std::vector<SlotChange> listSlotChange;
  std::vector<int32_t> listIndexDependent;  // steps (indexes in stepDatas) to win first
  bool isPass = false;                      // run time: won
};

}  // namespace lumora
