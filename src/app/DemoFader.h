#pragma once
// The demo scene's fading panel: the fade group on this object breathes between `low` and
// `high` alpha, `period` seconds for a full cycle, with the engine's tweens (eased, yoyo loop).

#include <string>

#include "platform/scene/Component.h"

namespace lumora {

class DemoFader : public engine::Component {
 public:
  float low = 0.25f;
  float high = 1;
  float period = 2;

  void Start() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "DemoFader"; }
};

}  // namespace lumora
