#pragma once
// Where a jump is after `t` seconds: initialVelocity × t + ½ × gravity × t², per component,
// measured from where it started.

#include "platform/math/Math.h"
#include "ui/JumpData.h"
#include "ui/JumpData3D.h"

namespace lumora {

class JumpDataExtend {
 public:
  static float GetPositionAtTime(const JumpData& data, float t);
  static engine::Vector3 GetPositionAtTime(const JumpData3D& data, float t);
};

}  // namespace lumora
