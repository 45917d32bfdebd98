/*
 * Translates makeup steps to and from the text used in level content, with one table serving both
 * directions. ToString scans the table for the value and TryParse hands the text to the shared
 * parser, so neither keeps any state.
 */
#include "model/MakeupStep.h"

#include "model/detail/EnumNames.h"

namespace lumora {

namespace {
// A value needs a row here to be usable as text at all: without one ToString gives an empty name,
// and ParseName rejects even its number, because numbers are matched against these rows too.
constexpr std::pair<MakeupStep, std::string_view> kStepNames[] = {
    {MakeupStep::NONE, "NONE"},
    {MakeupStep::FACIAL_FOAM_SPRAY, "FACIAL_FOAM_SPRAY"},
    {MakeupStep::FACIAL_SHOWER, "FACIAL_SHOWER"},
    {MakeupStep::PIMPLE_POPPING, "PIMPLE_POPPING"},
    {MakeupStep::SPRAY_MASK, "SPRAY_MASK"},
    {MakeupStep::CLEAR_MASK, "CLEAR_MASK"},
    {MakeupStep::FOUNDATION, "FOUNDATION"},
    {MakeupStep::EYE_SHADOW, "EYE_SHADOW"},
    {MakeupStep::EYE_BROWN_LINER, "EYE_BROWN_LINER"},
    {MakeupStep::MASCARA, "MASCARA"},
    {MakeupStep::LIPSTICK, "LIPSTICK"},
    {MakeupStep::BLUSH, "BLUSH"},
    {MakeupStep::CUCUMBER, "CUCUMBER"},
    {MakeupStep::LICE_SPRAY, "LICE_SPRAY"},
    {MakeupStep::RAZOR, "RAZOR"},
    {MakeupStep::MAGGOTS_TWEEZERS, "MAGGOTS_TWEEZERS"},
    {MakeupStep::APPLY_MEDICINE, "APPLY_MEDICINE"},
    {MakeupStep::FACEPAINTING, "FACEPAINTING"},
    {MakeupStep::EYESLASHES, "EYESLASHES"},
    {MakeupStep::SPRAY_FOUNDATION, "SPRAY_FOUNDATION"},
    {MakeupStep::BOTOX, "BOTOX"},
    {MakeupStep::SHAMPPOO, "SHAMPPOO"},
    {MakeupStep::COMB, "COMB"},
    {MakeupStep::SCISSOR, "SCISSOR"},
    {MakeupStep::CONTACT_LENS, "CONTACT_LENS"},
    {MakeupStep::LIP_SKIN, "LIP_SKIN"},
    {MakeupStep::LIP_BAM, "LIP_BAM"},
    {MakeupStep::CONCEALER, "CONCEALER"},
    {MakeupStep::CUSHION, "CUSHION"},
    {MakeupStep::MAKEUP_REMOVAL, "MAKEUP_REMOVAL"},
    {MakeupStep::BRUSH_TEETH, "BRUSH_TEETH"},
    {MakeupStep::WATER_TOOTHPICK, "WATER_TOOTHPICK"},
    {MakeupStep::BRACE, "BRACE"},
    {MakeupStep::LIPOSUCTION, "LIPOSUCTION"},
    {MakeupStep::NOSE, "NOSE"},
};
}  // namespace

std::string_view ToString(MakeupStep step) { return detail::NameOf(kStepNames, step); }
// Names are tried before numbers. "9" equals no name, is read as 9 and matches LIPSTICK; "34" has
// no row and "9a" leaves a character unread, so both return false.
bool TryParse(std::string_view text, MakeupStep& out) { return detail::ParseName(kStepNames, text, out); }

}  // namespace lumora
