/*
 * Turns two bus events into track changes while the component is enabled. Both handlers go through
 * Switch, which runs the manager's Load as a routine on this component.
 */
#include "audio/MusicTracks.h"

#include "audio/MusicManager.h"
#include "core/EventDispatcher.h"

namespace lumora {

void MusicTracks::OnEnable() {
  auto& bus = EventDispatcher::Instance();
  bus.RegisterListener(EventID::ShowHome, EventCallback::Bind<&MusicTracks::ShowHomeHandler>(this));
  bus.RegisterListener(EventID::InitLevel, EventCallback::Bind<&MusicTracks::InitLevelHandler>(this));
}

// The callbacks are bound afresh here, so each event and method pair must match its registration
// in OnEnable.
void MusicTracks::OnDisable() {
  auto& bus = EventDispatcher::Instance();
  bus.RemoveListener(EventID::ShowHome, EventCallback::Bind<&MusicTracks::ShowHomeHandler>(this));
  bus.RemoveListener(EventID::InitLevel, EventCallback::Bind<&MusicTracks::InitLevelHandler>(this));
}

void MusicTracks::ShowHomeHandler() { Switch(homeTrack); }
void MusicTracks::InitLevelHandler() { Switch(playTrack); }

void MusicTracks::Switch(const std::string& id) {
  if (id.empty() || !MusicManager::instance()) return;
  // Whether to play is decided now, before the load begins, and not when the clip arrives.
  StartRoutine(MusicManager::Load({}, id, /*autoPlay=*/MusicManager::IsPlaying()));
}

}  // namespace lumora
