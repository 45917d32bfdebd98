#pragma once
// The texts of the game in every language it offers, read from a CSV table: the first row
// names the columns (the identifier column, then one column per language: "English",
// "French", ...), every later row is one text identifier followed by its text in each
// language.
//
//   std::string error;
//   auto table = LocalizationTable::Read(csvText, "Localization/Localization.csv", &error);
//   if (!table) Log::Error(error);        // "<file>:<line>:<column>: <what is wrong>"
//   table->Text("btn_play", table->LanguageIndex("German"));
//
// A table is refused as a whole (one message naming file, line and column) when the CSV is
// damaged, the header has an empty or repeated language, a row has more or fewer cells than
// the header, or an identifier is empty or repeated. Empty texts are kept; checking them is
// the content check's job.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class LocalizationTable {
 public:
  static std::optional<LocalizationTable> Read(std::string_view csv, std::string_view file, std::string* error);

  const std::vector<std::string>& languages() const { return languages_; }
  // Identifiers in table order.
  const std::vector<std::string>& ids() const { return ids_; }
  // -1 when the table has no such language (names compare exactly).
  int LanguageIndex(std::string_view language) const;
  // -1 when the table has no such identifier.
  int IdIndex(std::string_view id) const;
  // The cell (empty when it is empty); `row` and `language` must be valid indexes.
  const std::string& Cell(int row, int language) const {
    return cells_[static_cast<size_t>(row) * languages_.size() + static_cast<size_t>(language)];
  }
  // Where a cell stands in the file, for messages.
  int LineOf(int row) const { return lines_[static_cast<size_t>(row)]; }

 private:
  std::vector<std::string> languages_;
  std::vector<std::string> ids_;
  std::vector<int> lines_;
  std::vector<std::string> cells_;  // row-major, one per (identifier, language)
  std::unordered_map<std::string, int> idIndex_;
};

}  // namespace engine
