#pragma once
// Where a panel stands in its show/hide cycle. The values are fixed (saved in scenes).
//   IsHide -> IsAnimationShow -> IsShow -> IsAnimationHide -> IsHide

#include <cstdint>

namespace lumora {

enum class UIAnimStatus : int32_t { IsHide = 0, IsAnimationShow = 1, IsAnimationHide = 2, IsShow = 3 };

const char* ToString(UIAnimStatus status);

}  // namespace lumora
