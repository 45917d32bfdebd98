#pragma once
// The phase of the makeover level's current step.

#include <cstdint>
#include <string_view>

namespace lumora {

enum class GameState : int32_t {
  NONE = 0,    // nothing runs yet (before the first step starts)
  INTRO = 1,   // camera zoom, intro animations, the tool falls in
  IDLE = 2,    // waiting for the player; the per-frame zone pass runs
  ACTION = 3,  // a zone's action routine runs
  FINAL = 4,   // final animations, then the next step or the win
  PAUSE = 5,   // waiting for the player to confirm an item choice
};

std::string_view ToString(GameState state);
bool TryParse(std::string_view text, GameState& out);

}  // namespace lumora
