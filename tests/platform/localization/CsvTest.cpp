// The CSV reader under the localization table: RFC 4180 quoting in UTF-8, and the position of
// every fault in characters, so a translator can find it in an editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/localization/Csv.h"

using engine::CsvError;
using engine::ReadCsv;

namespace {

std::vector<std::vector<std::string>> Cells(std::string_view text) {
  std::vector<std::vector<std::string>> out;
  auto records = ReadCsv(text);
  if (!records) return out;
  for (const auto& r : *records) {
    out.emplace_back();
    for (const auto& f : r.fields) out.back().push_back(f.text);
  }
  return out;
}

}  // namespace

TEST(Csv, QuotesDoubledQuotesLineBreaksAndByteOrderMark) {
  using Rows = std::vector<std::vector<std::string>>;
  struct Case {
    const char* name;
    std::string text;
    Rows rows;
  };
  const std::vector<Case> cases = {
      {"plain, LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"CRLF and no final break", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"BOM", "\xEF\xBB\xBFKey,English\n", {{"Key", "English"}}},
      {"comma inside quotes", "id,\"No, thanks\"\n", {{"id", "No, thanks"}}},
      {"doubled quote", "id,\"say \"\"hi\"\"\"\n", {{"id", "say \"hi\""}}},
      {"line break inside quotes (CRLF kept as LF)", "id,\"one\r\ntwo\"\nx,y\n", {{"id", "one\ntwo"}, {"x", "y"}}},
      {"empty fields", ",\n,,\n", {{"", ""}, {"", "", ""}}},
      {"blank lines skipped", "a\n\n\r\nb\n\n", {{"a"}, {"b"}}},
      {"quoted empty", "\"\",x\n", {{"", "x"}}},
      {"multi-byte text", "ja,レベル {0}\n", {{"ja", "レベル {0}"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Cells(c.text), c.rows) << c.name;
}

TEST(Csv, FaultsNameTheLineAndTheColumnInCharacters) {
  struct Case {
    const char* name;
    std::string text;
    int line, column;
    const char* says;
  };
  const std::vector<Case> cases = {
      // The opening quote of the field that never closes, even many lines later.
      {"unclosed quote", "a,b\nc,\"d\n\ne,f\n", 2, 3, "never closed"},
      {"text after closing quote", "a,\"b\"c\n", 1, 6, "after the closing quote"},
      {"quote inside a plain field", "a,b\"c\n", 1, 4, "quote inside"},
      // "日本," is three characters but seven bytes: the column counts characters.
      {"invalid UTF-8", "日本,\xC3(\n", 1, 4, "not valid UTF-8"},
      {"overlong UTF-8", "x\n\xC0\xAF\n", 2, 1, "not valid UTF-8"},
      {"BOM does not shift columns", "\xEF\xBB\xBF\"x\n", 1, 1, "never closed"},
  };
  for (const Case& c : cases) {
    CsvError error;
    EXPECT_FALSE(ReadCsv(c.text, &error)) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name;
    EXPECT_EQ(error.column, c.column) << c.name;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << c.name << ": " << error.message;
  }
}

TEST(Csv, FieldsKnowWhereTheyStart) {
  auto records = ReadCsv("k,\"multi\nline\",é,z\n");
  ASSERT_TRUE(records);
  const auto& f = (*records)[0].fields;
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[2].line, 2);
  EXPECT_EQ(f[2].column, 7);  // after `line",`
  EXPECT_EQ(f[3].column, 9);  // é is one column
}
