#pragma once
// How a hint-and-drag step judges the drop of its item.

#include <cstdint>
#include <string_view>

namespace lumora {

enum class InteractType : int32_t {
  NEAR = 1,   // dropped within `distance` of the target
  FAR = 2,    // dropped at least `distance` away from it
  TOUCH = 3,  // any release of the item
};

std::string_view ToString(InteractType type);

}  // namespace lumora
