#include "audio/MusicTracks.h"

#include "audio/MusicManager.h"
#include "core/EventDispatcher.h"

namespace lumora {

void MusicTracks::OnEnable() {
  auto& bus = EventDispatcher::Instance();
  bus.RegisterListener(EventID::ShowHome, EventCallback::Bind(this, &MusicTracks::ShowHomeHandler));
  bus.RegisterListener(EventID::InitLevel, EventCallback::Bind(this, &MusicTracks::InitLevelHandler));
}

void MusicTracks::OnDisable() {
  auto& bus = EventDispatcher::Instance();
  bus.RemoveListener(EventID::ShowHome, EventCallback::Bind(this, &MusicTracks::ShowHomeHandler));
  bus.RemoveListener(EventID::InitLevel, EventCallback::Bind(this, &MusicTracks::InitLevelHandler));
}

void MusicTracks::ShowHomeHandler() { Switch(homeTrack); }
void MusicTracks::InitLevelHandler() { Switch(playTrack); }

void MusicTracks::Switch(const std::string& id) {
  if (id.empty() || !MusicManager::instance()) return;
  StartRoutine(MusicManager::Load({}, id, /*autoPlay=*/MusicManager::IsPlaying()));
}

}  // namespace lumora
