#pragma once
// The argument of the SelectItem and SelectMainItem events: which treatment is offered and
// how many items the HUD shows for it.

#include <cstdint>

#include "model/MakeupStep.h"

namespace lumora {

struct SelectItemInfo {
  MakeupStep step = MakeupStep::NONE;
  int32_t multipleCount = 1;  // items to offer; 1 for a special step
};

}  // namespace lumora
