#pragma once
// Debian's tweeny, for its easing curves. Its headers use the fixed-width integer types without
// including <cstdint>, so it is always included through here.

// clang-format off
#include <cstdint>
#include <tweeny/tweeny.h>
// clang-format on
