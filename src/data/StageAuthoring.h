#pragma once
// Stage authoring: a level designer keeps the stage catalogue in a spreadsheet, one row per
// stage (index, level template, background), and `makeover stages import FILE` brings the
// sheet's rows into assets/config/stages.json. FILE is the spreadsheet service's value-range
// reply saved as JSON:
//
//   {"range": "Stages!A1:C41", "majorDimension": "ROWS",
//    "values": [["index", "level", "background"], ["0", "Level_1", "bg_01"], ...]}
//
// A first row whose first cell is "index" is the sheet's header. Each other row renames the
// stage at that index (its `name` and `id` become the level, as StagesAsset::UpdateData does)
// and sets its background; a trailing empty cell, which the service leaves out, is an empty
// background. A row that names no stage, or is not index / level / background, is refused with
// one message naming the row; the good rows are still applied. The catalogue file is rewritten
// atomically in its own layout (one stage per line, its keys in their order), only after the
// result still reads as a catalogue.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace lumora {

// One imported row.
struct StageUpdateRow {
  int32_t index = 0;
  std::string level;
  std::string background;
};

// A sheet read column by column.
struct Columns {
  std::vector<int32_t> index;
  std::vector<std::string> level;
  std::vector<float> percentpass;
};

// The shape of a spreadsheet service's value-range reply.
struct GSUpdateData {
  std::string range;
  std::string majorDimension;  // "ROWS" (the default) or "COLUMNS"
  std::vector<std::vector<std::string>> values;
};

struct StageImportResult {
  int applied = 0;
  bool written = false;              // the file changed
  std::vector<std::string> refused;  // one message per refused row
};

// Reads a reply; false and `error` ("FILE: /values/3/1: ...") when it is not one.
bool ReadGSUpdateData(const std::filesystem::path& file, GSUpdateData& out, std::string& error);
// The rows of a reply, in sheet order (COLUMNS replies are turned into rows); rows that are not
// index / level / background go to `refused` as "row N: ..." (N counts from 1, as the sheet).
// `sheetRows`, when given, receives each returned row's number in the sheet.
std::vector<StageUpdateRow> ToRows(const GSUpdateData& data, std::vector<std::string>& refused,
                                   std::vector<int>* sheetRows = nullptr);
// Applies `rows` to the catalogue file. false with `error` when the catalogue cannot be read
// or written (nothing changed then); rows that name no stage go to result.refused, named by
// their number in `sheetRows` when given.
bool ImportStages(const std::filesystem::path& catalogue, const std::vector<StageUpdateRow>& rows,
                  StageImportResult& result, std::string& error, const std::vector<int>* sheetRows = nullptr);

// `makeover stages import FILE [--assets DIR]`: exit 0 when every row was applied, 1 after one
// line per problem. `args` are the words after "stages".
int RunStagesTool(const std::vector<std::string>& args, const std::filesystem::path& assetsDir, std::ostream& out,
                  std::ostream& err);

}  // namespace lumora
