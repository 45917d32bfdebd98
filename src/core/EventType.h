#pragma once
// The three tiers of the bus. A post runs every Early handler of the event, then the Normal
// ones, then the Late ones.

#include <cstdint>

namespace lumora {

enum class EventType : int32_t { Early = 0, Normal = 1, Late = 2 };

}  // namespace lumora
