#include "platform/storage/JsonReading.h"

#include <algorithm>

#include <cmath>
#include <cstdio>

namespace engine {
namespace {

// The parser's own DOM builder, with two things added: it stops at kJsonDepthLimit, and a
// failure is kept with its byte offset rather than thrown (numbers too large for a double come
// as an out_of_range error that carries no position of its own).
template <class Json>
class LimitedDom {
 public:
  explicit LimitedDom(Json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(typename Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(typename Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(typename Json::number_float_t v, const typename Json::string_t& s) {
    return dom_.number_float(v, s);
  }
  bool string(typename Json::string_t& v) { return dom_.string(v); }
  bool binary(typename Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return Deeper() && dom_.start_object(n); }
  bool key(typename Json::string_t& k) { return dom_.key(k); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return Deeper() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& /*token*/, const Exception& ex) {
    failed = true;
    errorAt = position;
    reason = detail::JsonLibraryReason(ex.what());
    return false;
  }

  bool failed = false;
  bool tooDeep = false;
  std::size_t errorAt = 0;
  std::string reason;

 private:
  bool Deeper() {
    if (++depth_ <= kJsonDepthLimit) return true;
    tooDeep = true;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  int depth_ = 0;
};

// The offset of the bracket that takes `text` past `limit` levels (strings skipped).
size_t FindTooDeep(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

}  // namespace

void JsonFail(std::string pointer, std::string what) { throw JsonFault{std::move(pointer), std::move(what)}; }

std::string JsonPointerJoin(const std::string& base, std::string_view key) {
  std::string out = base + "/";
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string JsonPointerJoin(const std::string& base, size_t index) { return base + "/" + std::to_string(index); }

std::string DescribeJsonFault(const JsonFault& fault) {
  return (fault.pointer.empty() ? std::string("/") : fault.pointer) + ": " + fault.what;
}

std::string JsonPosition(std::string_view text, size_t offset) {
  const size_t at = std::min(offset, text.size());
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

namespace detail {

std::string JsonLibraryReason(const char* what) {
  // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
  std::string reason = what;
  if (reason.rfind("[json.exception.", 0) == 0) {
    if (const size_t close = reason.find("] "); close != std::string::npos) reason = reason.substr(close + 2);
    // The parser's position is in bytes of its own counting; ours comes in front.
    if (reason.rfind("parse error at line ", 0) == 0)
      if (const size_t colon = reason.find(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
  }
  return reason;
}

std::string DescribeJsonNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace detail

template <class Json>
std::optional<Json> ParseJson(std::string_view text, std::string& error) {
  Json doc;
  LimitedDom<Json> sax(doc);
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &sax);
  } catch (const std::exception& e) {  // memory, or anything the library throws past its handler
    error = "not readable as JSON: " + detail::JsonLibraryReason(e.what());
    return std::nullopt;
  }
  if (ok && !sax.failed && !sax.tooDeep) return doc;
  if (sax.tooDeep) {
    error = JsonPosition(text, FindTooDeep(text, kJsonDepthLimit)) + ": nested deeper than " +
            std::to_string(kJsonDepthLimit) + " levels";
  } else {
    // The parser counts the byte after the offending one; step back onto it.
    error = JsonPosition(text, sax.errorAt > 0 ? sax.errorAt - 1 : 0) + ": not valid JSON (" + sax.reason + ")";
  }
  return std::nullopt;
}

template std::optional<nlohmann::json> ParseJson<nlohmann::json>(std::string_view, std::string&);
template std::optional<nlohmann::ordered_json> ParseJson<nlohmann::ordered_json>(std::string_view, std::string&);

}  // namespace engine
