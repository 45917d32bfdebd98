#pragma once
// A ballistic jump in space: starting velocity and constant acceleration, per axis.

#include "platform/math/Math.h"

namespace lumora {

struct JumpData3D {
  engine::Vector3 gravity{};          // world units per second squared
  engine::Vector3 initialVelocity{};  // world units per second
};

}  // namespace lumora
