#pragma once
// The demo scene's sound button: put it next to a Button and an AudioSource; every click
// plays `clip` once on that source and says so on the log ("[DemoClickSound] Button").

#include <memory>
#include <string>

#include "platform/scene/Component.h"

namespace engine {
class AudioClip;
}

namespace lumora {

class DemoClickSound : public engine::Component {
 public:
  std::shared_ptr<engine::AudioClip> clip;
  float volume = 1;

  int clicks() const { return clicks_; }

  void OnEnable() override;
  void OnDisable() override;
  std::string TypeName() const override { return "DemoClickSound"; }

 private:
  void Play();
  uint64_t listener_ = 0;
  int clicks_ = 0;
};

}  // namespace lumora
