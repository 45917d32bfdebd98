#pragma once
// Gives a pooled object a lifetime: `timeExist` seconds of game time after each enable, the
// object goes back to the object pool (so it stands still while the time scale is 0).

#include "platform/scene/Component.h"

namespace lumora {

class SelfRecycle : public engine::Component {
 public:
  float timeExist = 0;    // seconds, set on the component
  float currentTime = 0;  // seconds left

  void OnEnable() override;
  // After the frame's updates: counts the frame's game time down, recycles at 0 or below.
  void LateUpdate() override;
};

}  // namespace lumora
