/*
 * Translates the ways of performing a step to and from text through a single table, using the
 * shared lookup helpers.
 */
#include "model/MakeupStepType.h"

#include "model/detail/EnumNames.h"

namespace lumora {

namespace {
constexpr std::pair<MakeupStepType, std::string_view> kStepTypeNames[] = {
    {MakeupStepType::DRAG, "DRAG"}, {MakeupStepType::ERASE, "ERASE"}, {MakeupStepType::RESTORE, "RESTORE"},
    {MakeupStepType::AUTO, "AUTO"}, {MakeupStepType::DRAW, "DRAW"},
};
}  // namespace

std::string_view ToString(MakeupStepType type) { return detail::NameOf(kStepTypeNames, type); }
// "RESTORE" and "2" give the same value; "5" matches no row and returns false.
bool TryParse(std::string_view text, MakeupStepType& out) { return detail::ParseName(kStepTypeNames, text, out); }

}  // namespace lumora
