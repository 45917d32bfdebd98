/*
 * Imports a sheet of stage levels and backgrounds into the stage catalogue. RunStagesTool drives
 * it: ReadGSUpdateData turns the JSON into cells of text, ToRows turns the cells into checked
 * rows, and ImportStages puts these into the catalogue. A bad row is refused with a message and
 * the others go on, while an unreadable sheet or a catalogue that fails its check stops the run
 * before anything is written. One StageImportResult gathers the refusals of both steps, and a list
 * of sheet row numbers runs beside the accepted rows so that late refusals can name their row.
 */
#include "data/StageAuthoring.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "data/StagesAsset.h"
#include "platform/storage/Files.h"

namespace lumora {

namespace {

constexpr uintmax_t kMaxReply = 16u << 20;  // a sheet of stages is far smaller

// The whole text must be one number in the range of int32_t: "7" passes, while "", "7a", " 7" and
// "+7" fail. "-1" passes here and is left to the caller to refuse.
bool ParseIndex(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// A cell as the sheet shows it: text as it is, a whole number without a fraction.
bool CellText(const nlohmann::json& cell, std::string& out) {
  if (cell.is_string()) {
    out = cell.get<std::string>();
    return true;
  }
  if (cell.is_number_integer()) {
    out = std::to_string(cell.get<int64_t>());
    return true;
  }
  if (cell.is_number_float()) {
    const double v = cell.get<double>();
    // 7.0 becomes "7" and 7.5 stays "7.5". Below 1e15 a double holds whole numbers exactly and the
    // cast fits int64_t.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
      out = std::to_string(static_cast<int64_t>(v));
      return true;
    }
    out = cell.dump();
    return true;
  }
  // Null, true, false, lists and objects are no cell text; one of them makes ReadGSUpdateData fail
  // as a whole.
  return false;
}

// The catalogue's own layout: each top-level key on its line, each stage on one line.
std::string CatalogueText(const nlohmann::ordered_json& doc) {
  // Dumping the key as JSON quotes and escapes it. The ordered type keeps the keys in the file's
  // order.
  auto flat = [](const nlohmann::ordered_json& object) {
    std::string line = "{";
    bool first = true;
    for (const auto& [key, value] : object.items()) {
      if (!first) line += ", ";
      first = false;
      line += nlohmann::ordered_json(key).dump() + ": " + value.dump();
    }
    return line + "}";
  };
  std::string text = "{\n";
  size_t n = 0;
  for (const auto& [key, value] : doc.items()) {
    text += "  " + nlohmann::ordered_json(key).dump() + ": ";
    if (key == "list" && value.is_array()) {
      text += "[\n";
      for (size_t i = 0; i < value.size(); ++i)
        text += "    " + (value[i].is_object() ? flat(value[i]) : value[i].dump()) + (i + 1 < value.size() ? ",\n" : "\n");
      text += "  ]";
    } else {
      text += value.dump();
    }
    text += ++n < doc.size() ? ",\n" : "\n";
  }
  return text + "}\n";
}

}  // namespace

bool ReadGSUpdateData(const std::filesystem::path& file, GSUpdateData& out, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = file.string() + ": no such file";
    return false;
  }
  // Tested before the file is read into memory. A size that cannot be found comes back as the
  // largest uintmax_t and is refused here too.
  if (std::filesystem::file_size(file, ec) > kMaxReply) {
    error = file.string() + ": too large for a sheet of stages";
    return false;
  }
  std::string text;
  if (!engine::ReadFileText(file, text, error)) return false;
  // A failure further down can leave some rows in out, so it counts only when true is returned.
  out = {};
  try {
    const nlohmann::json doc = nlohmann::json::parse(text);
    if (!doc.is_object()) throw std::runtime_error("/: expected an object with \"values\"");
    out.range = doc.value("range", std::string());
    out.majorDimension = doc.value("majorDimension", std::string("ROWS"));
    if (out.majorDimension != "ROWS" && out.majorDimension != "COLUMNS")
      throw std::runtime_error("/majorDimension: \"" + out.majorDimension + "\", expected \"ROWS\" or \"COLUMNS\"");
    const auto values = doc.find("values");
    if (values == doc.end()) return true;  // the service leaves "values" out of an empty range
    if (!values->is_array()) throw std::runtime_error("/values: expected a list of rows");
    for (size_t r = 0; r < values->size(); ++r) {
      const nlohmann::json& row = (*values)[r];
      if (!row.is_array()) throw std::runtime_error("/values/" + std::to_string(r) + ": expected a list of cells");
      std::vector<std::string> cells;
      for (size_t c = 0; c < row.size(); ++c) {
        std::string cell;
        if (!CellText(row[c], cell))
          throw std::runtime_error("/values/" + std::to_string(r) + "/" + std::to_string(c) +
                                   ": expected text or a number");
        cells.push_back(std::move(cell));
      }
      out.values.push_back(std::move(cells));
    }
  } catch (const nlohmann::json::exception& e) {
    error = file.string() + ": not JSON: " + e.what();
    return false;
  } catch (const std::runtime_error& e) {
    error = file.string() + ": " + e.what();
    return false;
  }
  return true;
}

std::vector<StageUpdateRow> ToRows(const GSUpdateData& data, std::vector<std::string>& refused,
                                   std::vector<int>* sheetRows) {
  std::vector<std::vector<std::string>> rows = data.values;
  if (data.majorDimension == "COLUMNS") {
    size_t longest = 0;
    for (const auto& column : data.values) longest = std::max(longest, column.size());
    rows.assign(longest, {});
    for (size_t c = 0; c < data.values.size(); ++c)
      for (size_t r = 0; r < data.values[c].size(); ++r) {
        // A column shorter than a later one leaves a gap, filled with empty text so that cells
        // keep their column. Columns {0, 1}, {A}, {x, y} give rows {0, A, x} and {1, "", y}; the
        // second is then refused for having no level.
        if (rows[r].size() < c) rows[r].resize(c);
        rows[r].push_back(data.values[c][r]);
      }
  }
  std::vector<StageUpdateRow> out;
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string>& cells = rows[r];
    const std::string row = "row " + std::to_string(r + 1) + ": ";
    // Only the first row can be a header; the word further down is refused as an index.
    if (r == 0 && !cells.empty() && (cells[0] == "index" || cells[0] == "Index")) continue;  // the header
    if (cells.empty() || (cells.size() == 1 && cells[0].empty())) continue;                  // a blank row
    StageUpdateRow update;
    if (!ParseIndex(cells[0], update.index) || update.index < 0) {
      refused.push_back(row + "index \"" + cells[0] + "\" is not a stage index (0, 1, 2, ...)");
      continue;
    }
    if (cells.size() < 2 || cells[1].empty()) {
      refused.push_back(row + "index " + cells[0] + " has no level");
      continue;
    }
    if (cells.size() > 3) {
      refused.push_back(row + "index " + cells[0] + " has " + std::to_string(cells.size()) +
                        " cells; a row is index, level, background");
      continue;
    }
    update.level = cells[1];
    // A missing background becomes empty text, and ImportStages writes that over the stage's old
    // one.
    update.background = cells.size() > 2 ? cells[2] : std::string();
    out.push_back(std::move(update));
    // Added in step with out, since skipped rows shift the positions: a header, a refused row 2
    // and a good row 3 give out[0] with sheetRows[0] = 3.
    if (sheetRows) sheetRows->push_back(static_cast<int>(r + 1));
  }
  return out;
}

bool ImportStages(const std::filesystem::path& catalogue, const std::vector<StageUpdateRow>& rows,
                  StageImportResult& result, std::string& error, const std::vector<int>* sheetRows) {
  std::string text;
  if (!engine::ReadFileText(catalogue, text, error)) return false;
  nlohmann::ordered_json doc;
  try {
    doc = nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    error = catalogue.string() + ": not JSON: " + e.what();
    return false;
  }
  std::string why;
  // The ordered copy is for editing and writing; StagesAsset checks a plain parse of the same
  // text. For a document that is no object why stays empty, hence the default words.
  if (!doc.is_object() || !StagesAsset::FromJson(nlohmann::json::parse(text), &why)) {
    error = catalogue.string() + ": not a stage catalogue: " + (why.empty() ? "expected an object" : why);
    return false;
  }
  nlohmann::ordered_json& list = doc["list"];
  for (size_t i = 0; i < rows.size(); ++i) {
    const StageUpdateRow& row = rows[i];
    // The index is a position in the list: with five stages 0 to 4 pass. When two rows name one
    // stage the later wins and both count as applied.
    if (row.index < 0 || static_cast<size_t>(row.index) >= list.size()) {
      const std::string where =
          sheetRows && i < sheetRows->size() ? "row " + std::to_string((*sheetRows)[i]) + ": " : std::string();
      result.refused.push_back(where + "index " + std::to_string(row.index) + " names no stage (the catalogue has " +
                               (list.empty() ? std::string("none") : "0 to " + std::to_string(list.size() - 1)) + ")");
      continue;
    }
    nlohmann::ordered_json& stage = list[static_cast<size_t>(row.index)];
    stage["name"] = row.level;
    stage["id"] = row.level;
    stage["background"] = row.background;
    ++result.applied;
  }
  const std::string updated = CatalogueText(doc);
  // The very text to be written is checked first, so one row that breaks the catalogue keeps the
  // whole import off the disk. The count goes back to 0 because nothing was stored.
  if (!StagesAsset::FromJson(nlohmann::json::parse(updated), &why)) {
    error = catalogue.string() + ": the imported rows would break the catalogue: " + why;
    result.applied = 0;
    return false;
  }
  // Without an applied row the file is left alone, even if its layout differs from
  // CatalogueText's.
  if (result.applied == 0 || updated == text) return true;
  if (!engine::WriteFileAtomically(catalogue, updated, error)) {
    result.applied = 0;
    return false;
  }
  result.written = true;
  return true;
}

int RunStagesTool(const std::vector<std::string>& args, const std::filesystem::path& assetsDir, std::ostream& out,
                  std::ostream& err) {
  if (args.size() != 2 || args[0] != "import") {
    err << "usage: makeover stages import FILE [--assets DIR]\n";
    return 2;
  }
  const std::filesystem::path file = args[1];
  const std::filesystem::path catalogue = assetsDir / "config" / "stages.json";
  GSUpdateData data;
  std::string error;
  if (!ReadGSUpdateData(file, data, error)) {
    err << "stages import: " << error << "\n";
    return 1;
  }
  StageImportResult result;
  std::vector<int> sheetRows;
  const std::vector<StageUpdateRow> rows = ToRows(data, result.refused, &sheetRows);
  if (!ImportStages(catalogue, rows, result, error, &sheetRows)) {
    err << "stages import: " << error << "\n";
    return 1;
  }
  for (const std::string& message : result.refused) err << "stages import: " << file.string() << ": " << message << "\n";
  out << "stages import: " << result.applied << " rows applied, " << result.refused.size() << " refused; "
      << catalogue.string() << (result.written ? " updated" : " unchanged") << "\n";
  // Status 1 for refused rows does not undo the others: the applied ones are in the catalogue by
  // now.
  return result.refused.empty() ? 0 : 1;
}

}  // namespace lumora
