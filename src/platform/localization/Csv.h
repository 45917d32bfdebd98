#pragma once
// A reader for comma-separated tables (RFC 4180) in UTF-8: quoted fields, doubled quotes inside
// them, line breaks inside quotes, CRLF or LF record ends, and a leading byte-order mark.
// Lines that hold nothing at all are skipped, so a table may end with blank lines.
//
//   CsvError error;
//   auto records = ReadCsv(text, &error);   // nullopt: error.line / error.column say where
//
// Lines and columns count from 1; a column counts characters (code points), not bytes, so it
// matches what an editor shows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct CsvField {
  std::string text;
  int line = 0;    // where the field starts
  int column = 0;
};

struct CsvRecord {
  std::vector<CsvField> fields;
  int line = 0;       // where the record starts
  int endColumn = 0;  // the column just past its last character
};

struct CsvError {
  int line = 0;
  int column = 0;
  std::string message;
};

std::optional<std::vector<CsvRecord>> ReadCsv(std::string_view text, CsvError* error = nullptr);

}  // namespace engine
