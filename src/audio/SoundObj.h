#pragma once
// One pooled sound player of the SoundManager: a scene object and the audio source on it.

#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"

namespace lumora {

class SoundObj {
 public:
  // Creates an object called `name` under `parent` (a root object when null) with one source.
  SoundObj(const std::string& name, engine::Transform* parent);

  engine::Ref<engine::GameObject> gameObject;
  engine::Ref<engine::AudioSource> aSource;
};

}  // namespace lumora
