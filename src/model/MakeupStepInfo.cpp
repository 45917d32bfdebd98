/*
 * Fills a zone's two scene references from its own object tree on waking.
 */
#include "model/MakeupStepInfo.h"

#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"

namespace lumora {

void MakeupStepInfo::Awake() {
  target = transform()->GetChild(0);
  sc = gameObject()->GetComponentInChildren<engine::ScratchMask>(true);
}

}  // namespace lumora
