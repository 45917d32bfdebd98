/*
 * Parses JSON text into either a document tree or a flat JsonTape, with the same depth limit and
 * error wording for both. The library's parser sends events to Limited, which checks depth and
 * records failures, then passes them to TreeBuilder or JsonTapeBuilder. Parse() runs that chain
 * and turns whatever stopped it into one message. The pointer helpers word faults that concern a
 * place in the document rather than a position in the text.
 */
#include "platform/storage/JsonReading.h"

#include "platform/storage/JsonTape.h"

#include <algorithm>

#include <cmath>
#include <cstdio>

namespace engine {
namespace {

// Passes the parser's events on to `Inner` (a document tree's builder, the tape's), with two
// things added: it stops at kJsonDepthLimit, and a failure is kept with its byte offset rather
// than thrown (numbers too large for a double come as an out_of_range error that carries no
// position of its own). `Inner` may also refuse what it is given (Refusal(), non-empty).
template <class Json, class Inner>
class Limited {
 public:
  explicit Limited(Inner& inner) : inner_(inner) {}

  bool null() { return inner_.null(); }
  bool boolean(bool v) { return inner_.boolean(v); }
  bool number_integer(typename Json::number_integer_t v) { return inner_.number_integer(v); }
  bool number_unsigned(typename Json::number_unsigned_t v) { return inner_.number_unsigned(v); }
  bool number_float(typename Json::number_float_t v, const typename Json::string_t& s) {
    return inner_.number_float(v, s);
  }
  bool string(typename Json::string_t& v) { return inner_.string(v); }
  bool binary(typename Json::binary_t& v) { return inner_.binary(v); }
  // Depth is checked before the inner builder hears of the container, and returning false makes
  // the parser stop.
  bool start_object(std::size_t n) { return Deeper() && inner_.start_object(n); }
  bool key(typename Json::string_t& k) { return inner_.key(k); }
  bool end_object() {
    --depth_;
    return inner_.end_object();
  }
  bool start_array(std::size_t n) { return Deeper() && inner_.start_array(n); }
  bool end_array() {
    --depth_;
    return inner_.end_array();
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
    // The outermost container is level 1, so a container exactly at the limit still passes.
    if (++depth_ <= kJsonDepthLimit) return true;
    tooDeep = true;
    return false;
  }

  Inner& inner_;
  int depth_ = 0;
};

// The library's own document builder, which refuses nothing.
template <class Json>
struct TreeBuilder : nlohmann::detail::json_sax_dom_parser<Json> {
  // The false turns off the library builder's own exceptions.
  explicit TreeBuilder(Json& document) : nlohmann::detail::json_sax_dom_parser<Json>(document, false) {}
  const std::string& Refusal() const { return none; }
  std::string none;
};

// The offset of the bracket that takes `text` past `limit` levels (strings skipped).
size_t FindTooDeep(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character too, so the quote in \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, the text [[[ returns offset 2, the third bracket.
      if (++depth > limit) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

}  // namespace

void JsonFail(std::string pointer, std::string what) { throw JsonFault{std::move(pointer), std::move(what)}; }

// Escapes the two characters that JSON Pointer reserves: base /x with key a/b~c gives /x/a~1b~0c.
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
  // The whole document has an empty pointer, shown as "/" so that the message does not begin with
  // a bare colon.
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
  // rfind with position 0 tests for a prefix only. Text without the library's prefix, such as an
  // allocation failure's, is returned unchanged.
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
  // 17 significant digits are enough to tell any two doubles apart, at the price of 0.1 showing as
  // 0.10000000000000001. The longest result, sign and exponent included, fits the buffer.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace detail

namespace {

// Runs the parser over `text` into `inner`; false with `error` (see JsonReading.h).
template <class Json, class Inner>
bool Parse(std::string_view text, Inner& inner, std::string& error) {
  Limited<Json, Inner> sax(inner);
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &sax);
  } catch (const std::exception& e) {  // memory, or anything the library throws past its handler
    error = "not readable as JSON: " + detail::JsonLibraryReason(e.what());
    return false;
  }
  if (ok && !sax.failed && !sax.tooDeep) return true;
  // A stop for depth or by the builder reaches the parser only as false, without a position, so
  // each is told apart here. Depth finds its bracket by scanning again, and a refusal already
  // names its place by pointer. Only a real syntax or number error uses errorAt: for [1,] the
  // parser reports 4, which steps back to offset 3 and prints column 4.
  if (sax.tooDeep) {
    error = JsonPosition(text, FindTooDeep(text, kJsonDepthLimit)) + ": nested deeper than " +
            std::to_string(kJsonDepthLimit) + " levels";
  } else if (!sax.failed && !inner.Refusal().empty()) {
    error = inner.Refusal();
  } else {
    // The parser counts the byte after the offending one; step back onto it.
    error = JsonPosition(text, sax.errorAt > 0 ? sax.errorAt - 1 : 0) + ": not valid JSON (" + sax.reason + ")";
  }
  return false;
}

}  // namespace

// Builds the tree in a local document, so a failure hands out nothing half built. Unlike
// JsonTape::Parse, it does not refuse a key that comes twice in one object.
template <class Json>
std::optional<Json> ParseJson(std::string_view text, std::string& error) {
  Json doc;
  TreeBuilder<Json> tree(doc);
  if (!Parse<Json>(text, tree, error)) return std::nullopt;
  return doc;
}


// Builds a JsonTape from the parser's events (see JsonTape.h).
class JsonTapeBuilder {
 public:
  using Type = JsonTape::Type;
  // Appends values in document order, each container directly before its contents. Keys and
  // strings go into one shared text buffer, and values refer to them by offset and size. The
  // parser must deliver a key before its value and close containers innermost first, since open_
  // and the pending key rely on that order.
  explicit JsonTapeBuilder(JsonTape& tape) : t_(tape) {}

  bool null() { return Add(Type::Null), true; }
  // The comma operator stores the value first and then yields true, which tells the parser to go
  // on.
  bool boolean(bool v) { return Add(Type::Boolean).boolean = v, true; }
  bool number_integer(nlohmann::json::number_integer_t v) { return Add(Type::Integer).integer = v, true; }
  bool number_unsigned(nlohmann::json::number_unsigned_t v) { return Add(Type::Unsigned).whole = v, true; }
  bool number_float(nlohmann::json::number_float_t v, const std::string&) { return Add(Type::Float).real = v, true; }
  bool string(std::string& s) {
    JsonTape::Value& v = Add(Type::String);
    // Store() grows only the text buffer, so the reference v stays valid here; another Add() could
    // move the values.
    v.textAt = Store(s);
    v.textSize = static_cast<uint32_t>(s.size());
    return true;
  }
  bool binary(nlohmann::json::binary_t&) { return false; }  // JSON text has none
  bool start_object(std::size_t) { return Open(Type::Object); }
  bool key(std::string& k) {
    // Kept until the next Add(), which attaches it to the member's value. A nested object may then
    // overwrite it freely.
    keyAt_ = Store(k);
    keySize_ = static_cast<uint32_t>(k.size());
    return true;
  }
  bool end_object() { return Close(true); }
  bool start_array(std::size_t) { return Open(Type::Array); }
  bool end_array() { return Close(false); }
  const std::string& Refusal() const { return refusal_; }

 private:
  JsonTape::Value& Add(Type type) {
    const auto index = static_cast<uint32_t>(t_.values_.size());
    JsonTape::Value& v = t_.values_.emplace_back();
    v.type = type;
    // Right for a plain value, whose successor is the next index. Close() moves it past the
    // contents for a container.
    v.end = index + 1;
    if (!open_.empty()) {
      JsonTape::Value& parent = t_.values_[open_.back()];
      // Counts direct children only. While an array is open, count - 1 is therefore the index of
      // its latest element.
      ++parent.count;
      if (parent.type == Type::Object) {
        v.keyAt = keyAt_;
        v.keySize = keySize_;
      }
    }
    return v;
  }
  bool Open(Type type) {
    Add(type);
    // An index is kept rather than a pointer, because the value vector may move as it grows.
    open_.push_back(static_cast<uint32_t>(t_.values_.size() - 1));
    return true;
  }
  bool Close(bool object) {
    const uint32_t at = open_.back();
    // Must come before Unique(), which walks the members up to this end. The pop comes after it,
    // because the error pointer is built from open_ with this object still on top.
    t_.values_[at].end = static_cast<uint32_t>(t_.values_.size());
    if (object && !Unique(at)) return false;
    open_.pop_back();
    return true;
  }
  uint32_t Store(const std::string& s) {
    // 32 bits suffice because JsonTape::Parse limits the input size and decoded text is never
    // longer than its JSON source.
    const auto at = static_cast<uint32_t>(t_.texts_.size());
    t_.texts_ += s;
    return at;
  }
  // False, with the refusal, when the object names a key twice.
  bool Unique(uint32_t object) {
    const JsonTape::Value& o = t_.values_[object];
    if (o.count < 2) return true;
    keys_.clear();
    // Jumps from member to member through end, skipping nested contents. In {"a":[1,2],"b":3} the
    // object is 0, the array is 1 with end 4, so the next key read is that of value 4, "b".
    for (uint32_t i = object + 1; i < o.end; i = t_.values_[i].end) keys_.push_back(t_.Key(t_.values_[i]));
    std::string_view twice;
    // Up to 16 keys are compared in pairs, at most 120 comparisons, and the first repeat in file
    // order is reported. Larger objects are sorted so that equal keys become neighbours, which
    // avoids quadratic time but reports the repeat that sorts first.
    if (keys_.size() <= 16) {
      for (size_t i = 1; i < keys_.size() && twice.empty(); ++i)
        for (size_t j = 0; j < i; ++j)
          if (keys_[i] == keys_[j]) {
            twice = keys_[i];
            break;
          }
    } else {
      std::sort(keys_.begin(), keys_.end());
      const auto same = std::adjacent_find(keys_.begin(), keys_.end());
      if (same != keys_.end()) twice = *same;
    }
    if (twice.empty()) return true;
    // The object's pointer from the containers open around it.
    std::string pointer;
    // Each step adds the name of one open container within its parent. For
    // {"a":[{},{"k":1,"k":2}]} the object gives /a, the array with count 2 gives /a/1, and the
    // repeated key makes /a/1/k.
    for (size_t level = 1; level < open_.size(); ++level) {
      const JsonTape::Value& parent = t_.values_[open_[level - 1]];
      const JsonTape::Value& child = t_.values_[open_[level]];
      pointer = parent.type == Type::Object ? JsonPointerJoin(pointer, t_.Key(child))
                                            : JsonPointerJoin(pointer, static_cast<size_t>(parent.count - 1));
    }
    refusal_ = DescribeJsonFault(
        {JsonPointerJoin(pointer, twice), "the key \"" + std::string(twice) + "\" comes twice in one object"});
    return false;
  }

  JsonTape& t_;
  std::vector<uint32_t> open_;  // the containers not closed yet, outermost first
  // Scratch for Unique(), kept to reuse its memory. The views point into the tape's text, so they
  // are stale once more text is stored.
  std::vector<std::string_view> keys_;
  uint32_t keyAt_ = 0, keySize_ = 0;
  std::string refusal_;
};

std::optional<JsonTape> JsonTape::Parse(std::string_view text, std::string& error) {
  // Offsets and indices on the tape are 32 bits wide, so larger input is refused before parsing.
  if (text.size() >= UINT32_MAX) {
    error = "not readable as JSON: larger than 4 GB";
    return std::nullopt;
  }
  JsonTape tape;
  // Both sizes are guesses that save reallocations, not limits; the buffers still grow when a text
  // needs more.
  tape.values_.reserve(text.size() / 8 + 1);
  tape.texts_.reserve(text.size() / 2 + 1);
  JsonTapeBuilder builder(tape);
  // The engine:: is needed because inside this class the plain name Parse finds this member
  // function instead.
  if (!engine::Parse<nlohmann::json>(text, builder, error)) return std::nullopt;
  return tape;
}

std::string JsonTape::Kind(uint32_t index) const {
  const Value& v = values_[index];
  switch (v.type) {
    case Type::Null:
      return "null";
    case Type::Object:
      return "an object";
    case Type::Array:
      return "an array";
    case Type::Boolean:
      return v.boolean ? "true" : "false";
    case Type::String:
      // Wrapped in a json value so that JsonKind words strings from the tape as it does those of a
      // document.
      return JsonKind(nlohmann::json(std::string(Text(v))));
    case Type::Integer:
      return std::to_string(v.integer);
    case Type::Unsigned:
      return std::to_string(v.whole);
    case Type::Float:
      return detail::DescribeJsonNumber(v.real);
  }
  return "nothing";
}

// The template's body lives in this source file, so only the document types instantiated here link
// from elsewhere; a further type needs its own line.
template std::optional<nlohmann::json> ParseJson<nlohmann::json>(std::string_view, std::string&);
template std::optional<nlohmann::ordered_json> ParseJson<nlohmann::ordered_json>(std::string_view, std::string&);

}  // namespace engine
