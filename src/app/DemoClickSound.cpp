/*
 * Hooks a handler to the Button on the same object while the component is enabled, and counts and
 * plays each click.
 */
#include "app/DemoClickSound.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"

namespace lumora {

void DemoClickSound::OnEnable() {
  if (auto* button = gameObject()->GetComponent<engine::Button>()) listener_ = button->onClick.AddListener([this] { Play(); });
}

// Takes off the listener OnEnable added, so enabling again does not play a click twice.
void DemoClickSound::OnDisable() {
  if (auto* button = gameObject()->GetComponent<engine::Button>()) button->onClick.RemoveListener(listener_);
  listener_ = 0;
}

void DemoClickSound::Play() {
  // Counted before the checks below, so clicks() also grows when there is nothing to play.
  ++clicks_;
  auto* source = gameObject()->GetComponent<engine::AudioSource>();
  if (!source || !clip) {
    engine::Log::Warning("[DemoClickSound] '" + name() + "' has no " + (source ? "clip" : "AudioSource") +
                         " to play");
    return;
  }
  source->PlayOneShot(clip, volume);
  engine::Log::Info("[DemoClickSound] " + name());
}

}  // namespace lumora
