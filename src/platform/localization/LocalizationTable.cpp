/*
 * Turns parsed CSV records into a table held in flat arrays. Read checks the header first, then
 * each row, and returns at the first problem with the position written through Refuse. A row's
 * number ties its identifier, line number, index entry and block of cells together, so they have
 * to grow in step. The two lookup methods serve callers and also Read's own duplicate checks while
 * the table is still being filled.
 */
#include "platform/localization/LocalizationTable.h"

#include <algorithm>
#include <utility>

#include "platform/localization/Csv.h"

namespace engine {

namespace {

bool Refuse(std::string* error, std::string_view file, int line, int column, const std::string& message) {
  if (error) *error = std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
  return false;
}

}  // namespace

std::optional<LocalizationTable> LocalizationTable::Read(std::string_view csv, std::string_view file,
                                                         std::string* error) {
  CsvError csvError;
  std::optional<std::vector<CsvRecord>> records = ReadCsv(csv, &csvError);
  if (!records) {
    Refuse(error, file, csvError.line, csvError.column, csvError.message);
    return std::nullopt;
  }
  if (records->empty()) {
    Refuse(error, file, 1, 1, "the table is empty: its first row must name the identifier column and the languages");
    return std::nullopt;
  }

  LocalizationTable table;
  const CsvRecord& header = records->front();
  if (header.fields.size() < 2) {
    Refuse(error, file, header.line, header.endColumn, "the first row names no language after the identifier column");
    return std::nullopt;
  }
  for (size_t i = 1; i < header.fields.size(); ++i) {
    const CsvField& f = header.fields[i];
    if (f.text.empty()) {
      Refuse(error, file, f.line, f.column, "a language column without a name");
      return std::nullopt;
    }
    // The name is pushed only after this lookup, so a match can only be an earlier column.
    if (table.LanguageIndex(f.text) >= 0) {
      Refuse(error, file, f.line, f.column, "the language \"" + f.text + "\" has two columns");
      return std::nullopt;
    }
    table.languages_.push_back(f.text);
  }

  const size_t width = header.fields.size();
  table.cells_.reserve((records->size() - 1) * table.languages_.size());
  for (size_t r = 1; r < records->size(); ++r) {
    CsvRecord& row = (*records)[r];
    if (row.fields.size() != width) {
      const bool tooMany = row.fields.size() > width;
      // With surplus cells the column points at the first extra one; with too few it points at the
      // end of the row, where the next cell was expected.
      const int column = tooMany ? row.fields[width].column : row.endColumn;
      Refuse(error, file, row.line, column,
             "the row has " + std::to_string(row.fields.size()) + " cells, the header " + std::to_string(width));
      return std::nullopt;
    }
    const CsvField& id = row.fields.front();
    if (id.text.empty()) {
      Refuse(error, file, id.line, id.column, "a row without a text identifier");
      return std::nullopt;
    }
    const int index = static_cast<int>(table.ids_.size());
    // emplace leaves an existing entry untouched, so on a duplicate the index still gives the
    // first row, whose line the message quotes.
    if (!table.idIndex_.emplace(id.text, index).second) {
      Refuse(error, file, id.line, id.column,
             "the identifier \"" + id.text + "\" is also on line " + std::to_string(table.LineOf(table.IdIndex(id.text))));
      return std::nullopt;
    }
    table.ids_.push_back(id.text);
    table.lines_.push_back(row.line);
    // Field 0 is the identifier, so a width of 4 adds three cells. Cell() relies on this layout:
    // row 2, language 1 is element 2 * 3 + 1 = 7.
    for (size_t i = 1; i < width; ++i) table.cells_.push_back(std::move(row.fields[i].text));
  }
  return table;
}

int LocalizationTable::LanguageIndex(std::string_view language) const {
  const auto it = std::find(languages_.begin(), languages_.end(), language);
  return it == languages_.end() ? -1 : static_cast<int>(it - languages_.begin());
}

int LocalizationTable::IdIndex(std::string_view id) const {
  // The map is keyed by std::string without transparent lookup, so the view is copied into a
  // temporary key.
  const auto it = idIndex_.find(std::string(id));
  return it == idIndex_.end() ? -1 : it->second;
}

}  // namespace engine
