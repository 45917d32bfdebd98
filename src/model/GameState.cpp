/*
 * Converts level phases to names and back through one shared table, so both directions agree; a
 * new phase needs a row here to have a name.
 */
#include "model/GameState.h"

#include "model/detail/EnumNames.h"

namespace lumora {

namespace {
constexpr std::pair<GameState, std::string_view> kGameStateNames[] = {
    {GameState::NONE, "NONE"},     {GameState::INTRO, "INTRO"}, {GameState::IDLE, "IDLE"},
    {GameState::ACTION, "ACTION"}, {GameState::FINAL, "FINAL"}, {GameState::PAUSE, "PAUSE"},
};
}  // namespace

std::string_view ToString(GameState state) { return detail::NameOf(kGameStateNames, state); }
bool TryParse(std::string_view text, GameState& out) { return detail::ParseName(kGameStateNames, text, out); }

}  // namespace lumora
