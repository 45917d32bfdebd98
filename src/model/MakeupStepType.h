#pragma once
// How the player performs a step.

#include <cstdint>
#include <string_view>

namespace lumora {

enum class MakeupStepType : int32_t {
  DRAG = 0,     // drag the tool onto each zone; touching a zone starts its action
  ERASE = 1,    // rub the zones: each zone's picture starts hidden and is painted in
  RESTORE = 2,  // rub the zones: each zone's picture starts shown and is wiped away
  AUTO = 3,     // the step runs by itself
  DRAW = 4,     // draw a shape over the zone
};

std::string_view ToString(MakeupStepType type);
bool TryParse(std::string_view text, MakeupStepType& out);

}  // namespace lumora
