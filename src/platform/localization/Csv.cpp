/*
 * Splits CSV text into records in a single forward pass, checking the UTF-8 as it goes. Run drives
 * the loop: it skips empty lines, then reads fields until no comma follows, choosing the quoted or
 * plain reader by the field's first character. The field readers share the byte position with the
 * line and column counters, so all three must move together through Advance or SkipLineEnd. The
 * first fault fills the error and ends the whole read without returning any records.
 */
#include "platform/localization/Csv.h"

#include <utility>

#include "platform/localization/Utf8.h"

namespace engine {

namespace {

class Reader {
 public:
  Reader(std::string_view text, CsvError* error) : s_(text), error_(error) {
    // Only the byte position moves past the mark, so the first field still starts at column 1.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  std::optional<std::vector<CsvRecord>> Run() {
    std::vector<CsvRecord> records;
    while (pos_ < s_.size()) {
      if (AtLineEnd()) {  // a line with nothing on it
        SkipLineEnd();
        continue;
      }
      CsvRecord record;
      record.line = line_;
      while (true) {
        CsvField field;
        field.line = line_;
        field.column = column_;
        if (!(Peek() == '"' ? Quoted(field.text) : Plain(field.text))) return std::nullopt;
        record.fields.push_back(std::move(field));
        if (pos_ < s_.size() && s_[pos_] == ',') {
          Advance(1);
          // A comma always promises another field, even at the end of the text: "a," gives two
          // fields, the second empty.
          continue;
        }
        break;  // at a line end or the end of the text
      }
      record.endColumn = column_;
      records.push_back(std::move(record));
      SkipLineEnd();
    }
    return records;
  }

 private:
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  bool AtLineEnd() const { return pos_ < s_.size() && (s_[pos_] == '\n' || s_[pos_] == '\r'); }
  // Takes CRLF, a lone LF or a lone CR as one line end. At the end of the text it moves no bytes,
  // so Run can call it after the last record.
  void SkipLineEnd() {
    if (pos_ < s_.size() && s_[pos_] == '\r') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '\n') ++pos_;
    ++line_;
    column_ = 1;
  }
  // One call is one column however many bytes it covers, so it must be called once per character.
  void Advance(size_t bytes) {
    pos_ += bytes;
    ++column_;
  }
  bool Fail(int line, int column, std::string message) {
    if (error_) *error_ = {line, column, std::move(message)};
    return false;
  }
  // Appends the character at pos_ (checked as UTF-8) and moves past it.
  bool TakeChar(std::string& out) {
    const size_t n = Utf8SequenceLength(s_, pos_);
    if (n == 0) return Fail(line_, column_, "the text is not valid UTF-8");
    out.append(s_.substr(pos_, n));
    Advance(n);
    return true;
  }

  bool Plain(std::string& out) {
    while (pos_ < s_.size() && s_[pos_] != ',' && !AtLineEnd()) {
      if (s_[pos_] == '"') return Fail(line_, column_, "a quote inside a field that does not start with one");
      if (!TakeChar(out)) return false;
    }
    return true;
  }

  bool Quoted(std::string& out) {
    // The opening position is kept because an unclosed quote is noticed only at the end of the
    // text, possibly many lines later.
    const int openLine = line_, openColumn = column_;
    Advance(1);
    while (true) {
      if (pos_ >= s_.size()) return Fail(openLine, openColumn, "the quoted field that starts here is never closed");
      const char c = s_[pos_];
      if (c == '"') {
        // A doubled quote stands for one quote in the text but takes two columns, hence two
        // Advance calls.
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
          out.push_back('"');
          Advance(1);
          Advance(1);
          continue;
        }
        Advance(1);
        if (pos_ < s_.size() && s_[pos_] != ',' && !AtLineEnd())
          return Fail(line_, column_, "text after the closing quote of a field");
        return true;
      }
      if (c == '\r' || c == '\n') {
        // A line break inside quotes belongs to the text; CRLF is kept as LF.
        out.push_back('\n');
        SkipLineEnd();
        continue;
      }
      if (!TakeChar(out)) return false;
    }
  }

  std::string_view s_;
  CsvError* error_;
  size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
};

}  // namespace

std::optional<std::vector<CsvRecord>> ReadCsv(std::string_view text, CsvError* error) {
  return Reader(text, error).Run();
}

}  // namespace engine
