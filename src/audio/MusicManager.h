#pragma once
// The background-music player. So far it answers only what the sound effects ask before the
// intro jingle: whether music is on. With no music player in the scene music counts as on,
// which is what IsOn reports until the player itself is written here.

namespace lumora {

class MusicManager {
 public:
  // True when there is no music player or no music switch; otherwise the switch's state.
  static bool IsOn() { return true; }
};

}  // namespace lumora
