/*
 * Evaluates a constant-acceleration jump in closed form; velocity 10 and gravity -20 at t = 0.5
 * give 5 - 2.5 = 2.5.
 */
#include "ui/JumpDataExtend.h"

namespace lumora {

float JumpDataExtend::GetPositionAtTime(const JumpData& data, float t) {
  return data.initialVelocity * t + 0.5f * data.gravity * t * t;
}

engine::Vector3 JumpDataExtend::GetPositionAtTime(const JumpData3D& data, float t) {
  return data.initialVelocity * t + data.gravity * (0.5f * t * t);
}

}  // namespace lumora
