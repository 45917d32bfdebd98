#pragma once
// `makeover check-content`: loads every level template under <assets>/levels (the *.json files
// of that folder; parts in its subfolders are not templates) and reports each problem on one
// line, naming the file, the place inside it and the rule:
//
//   assets/levels/Level_3.json: Level_3/Zones/Cheek: the zone has no child to serve as its target
//   assets/levels/Level_4.json: refused: .../Level_4.json: /children/2/components/0/fields/distance: ...
//
// Also: every picture ("sprite", "picture") and sound ("sound") a template names exists; every
// treatment is used by at least two templates and every stage of config/stages.json has a template
// (through addressables.json, else levels/<name>.json) -- these two only when the folder has that
// catalogue. Skeletons and slots are checked as templates load: a makeover level's by LevelCheck.h,
// a hint-and-drag level's (items, targets, dependencies, animations, worn pictures, voice clips)
// by LevelTemplateCheck.h.
// Then the localization table and every label showing one of its texts (LocalizationCheck.h).
// A template the loader refuses is reported like a missing one, with the loader's message (file,
// JSON pointer, what is wrong). The last line sums up.
// Returns 0 when nothing was found, 1 otherwise.

#include <filesystem>
#include <iosfwd>

namespace lumora {

int RunContentCheck(const std::filesystem::path& assetsDir, std::ostream& out);

}  // namespace lumora
