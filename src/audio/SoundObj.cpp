/*
 * Builds one pool entry by creating a scene object and attaching its audio source.
 */
#include "audio/SoundObj.h"

namespace lumora {

SoundObj::SoundObj(const std::string& name, engine::Transform* parent) {
  engine::GameObject* object = engine::GameObject::Create(name, parent);
  gameObject = object;
  aSource = object->AddComponent<engine::AudioSource>();
}

}  // namespace lumora
