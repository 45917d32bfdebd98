#pragma once
// Which track plays where: `homeTrack` on the home screen, `playTrack` while a level plays
// (ids under "tracks/"). It listens on the bus and hands the change to the music player:
//
//   ShowHome  -> MusicManager::Load(homeTrack)      InitLevel -> MusicManager::Load(playTrack)
//
// A running track fades out (0.25 s) and the new one fades in; before the music has first been
// started (by the level loader once the data is loaded) only the source's track is swapped, so
// that start plays the right one. The same track asked for again changes nothing.

#include <string>

#include "platform/scene/Component.h"

namespace lumora {

class MusicTracks : public engine::Component {
 public:
  // --- Settings (scene data) ---
  std::string homeTrack = "home";
  std::string playTrack = "play";

  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowHomeHandler();
  void InitLevelHandler();
  void Switch(const std::string& id);
};

}  // namespace lumora
