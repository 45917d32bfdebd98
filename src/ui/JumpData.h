#pragma once
// A ballistic jump along one axis: starting speed and constant acceleration.

namespace lumora {

struct JumpData {
  float gravity = 0;          // world units per second squared
  float initialVelocity = 0;  // world units per second
};

}  // namespace lumora
