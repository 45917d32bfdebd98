#pragma once
// The localization part of `makeover check-content`: the table under <assets>/Localization and
// every label that shows one of its texts (a LocalizationText in a scene under <assets>/scenes
// or a template under <assets>/levels). One line per problem, naming the identifier, the
// language and the label:
//
//   assets/Localization/Localization.csv:12: hud_next: French: the text is empty
//   assets/Localization/Localization.csv: the table has no column for Vietnamese
//   assets/scenes/main.json: Canvas/HUD/Title: LocalizationText "hud_titel": no such identifier
//   assets/scenes/main.json: Canvas/HUD/Next/Label: "hud_next": Japanese: no glyph for U+30EC 'レ' in DejaVuSans
//   assets/scenes/main.json: Canvas/HUD/Next/Label: "hud_next": German: 212 x 48 does not fit 180 x 60 at size 40
//
// A label is measured as both backends draw it (FontLibrary on the font the label picks for the
// text), at its own size, in its own rectangle as the scene lays it out; a wrapping label may
// use several lines but must stay inside its rectangle. A text with "{0}" and no arguments on
// the label is measured with "888" in their place (the widest level number the game shows).
// The running engine must have every component type registered.

#include <filesystem>
#include <string>
#include <vector>

namespace lumora {

std::vector<std::string> CheckLocalization(const std::filesystem::path& assetsDir);

}  // namespace lumora
