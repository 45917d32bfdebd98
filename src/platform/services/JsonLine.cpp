/*
 * Builds one JSON object by appending to a single string. Each adder goes through Key first, which
 * uses first_ to decide whether a comma is due, and then writes its value. depth_ counts the
 * braces still open, so that Finish can close them. After Finish, Clear has to run before the next
 * object is written.
 */
#include "platform/services/JsonLine.h"

#include <array>
#include <charconv>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

namespace engine {

void JsonLine::Clear() {
  text_.clear();
  text_.push_back('{');
  depth_ = 1;
  first_ = true;
  finished_ = false;
}

namespace {

// Bytes that cannot stand as they are inside a JSON string.
constexpr auto kEscaped = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<size_t>(c)] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

}  // namespace

// Unescaped runs are copied in one append: `plain` marks the start of the run not yet written and
// moves past each escaped byte. Bytes from 0x80 up are copied unchanged, so UTF-8 text stays as it
// is.
void JsonLine::AppendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* plain = text.data();
  const char* const end = text.data() + text.size();
  for (const char* p = plain; p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (!kEscaped[c]) continue;
    out.append(plain, p);
    plain = p + 1;
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default: {
        // Byte 0x1f, for example, gives the hex digits 1 and f after the fixed 00.
        const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
        out.append(escape, 6);
      }
    }
  }
  out.append(plain, end);
  out.push_back('"');
}

void JsonLine::AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  // The shortest text that reads back as the same double, as std::to_chars would write it;
  // through fmt because the browser build's C++ library has no floating-point to_chars.
  fmt::format_to(std::back_inserter(out), "{}", value);
}

void JsonLine::Key(std::string_view key) {
  if (!first_) text_.push_back(',');
  first_ = false;
  AppendQuoted(text_, key);
  text_.push_back(':');
}

JsonLine& JsonLine::Add(std::string_view key, std::string_view value) {
  Key(key);
  AppendQuoted(text_, value);
  return *this;
}

JsonLine& JsonLine::Add(std::string_view key, double value) {
  Key(key);
  AppendNumber(text_, value);
  return *this;
}

JsonLine& JsonLine::Add(std::string_view key, int64_t value) {
  Key(key);
  // The longest int64_t text is 20 characters, sign included, so the buffer cannot overflow and
  // the result needs no error check.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text_.append(buffer, result.ptr);
  return *this;
}

JsonLine& JsonLine::Add(std::string_view key, bool value) {
  Key(key);
  text_.append(value ? "true" : "false");
  return *this;
}

JsonLine& JsonLine::AddNull(std::string_view key) {
  Key(key);
  text_.append("null");
  return *this;
}

JsonLine& JsonLine::AddRaw(std::string_view key, std::string_view json) {
  Key(key);
  text_.append(json);
  return *this;
}

JsonLine& JsonLine::BeginObject(std::string_view key) {
  Key(key);
  text_.push_back('{');
  ++depth_;
  first_ = true;
  return *this;
}

JsonLine& JsonLine::EndObject() {
  // The outermost object (depth 1) is left for Finish, so an EndObject without its BeginObject
  // changes nothing.
  if (depth_ > 1) {
    text_.push_back('}');
    --depth_;
    // The closed object is itself a member of its parent, so the next key there needs a comma,
    // even when the closed one was empty.
    first_ = false;
  }
  return *this;
}

std::string_view JsonLine::Finish() {
  if (!finished_) {
    while (depth_ > 0) {
      text_.push_back('}');
      --depth_;
    }
    finished_ = true;
  }
  // The view points into text_, so it must be used before the line is changed, cleared or
  // destroyed.
  return text_;
}

}  // namespace engine
