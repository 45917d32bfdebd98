/*
 * Reads typed values out of one JSON object and remembers each key asked for. The typed readers
 * and Find go through Take, which records the key and looks it up; an absent key leaves the output
 * as it was, and a wrong type ends in Fail, which throws. Done compares the object with the
 * recorded keys, so it must come after the last read. The object is held by reference and must
 * outlive the reader.
 */
#include "core/JsonFields.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/storage/JsonReading.h"

namespace lumora {

namespace {

// A key as it appears in a JSON pointer ("~" and "/" escaped).
std::string Escape(std::string_view key) {
  // Works one character at a time, so the "~" of a freshly written "~1" is not escaped again:
  // "a/b~c" becomes "a~1b~0c".
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

const char* TypeName(const nlohmann::json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "a boolean";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a string";
  if (v.is_array()) return "an array";
  return "an object";
}

}  // namespace

JsonFields::JsonFields(const nlohmann::json& object, std::string pointer) : object_(object), pointer_(std::move(pointer)) {
  if (!object_.is_object()) Fail(pointer_.empty() ? "/" : pointer_, std::string("expected an object, found ") + TypeName(object_));
}

void JsonFields::Fail(const std::string& pointer, const std::string& what) { throw std::runtime_error(pointer + ": " + what); }

std::string JsonFields::PointerOf(const char* key) const { return pointer_ + "/" + Escape(key); }

const nlohmann::json* JsonFields::Take(const char* key) {
  asked_.emplace(key);
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

const nlohmann::json* JsonFields::Find(const char* key) { return Take(key); }

void JsonFields::Int(const char* key, int32_t& out) {
  const nlohmann::json* v = Take(key);
  if (!v) return;
  // A value written as 3.0 is stored as a floating-point number, so it is refused here even though
  // it is whole.
  if (!v->is_number_integer()) Fail(PointerOf(key), std::string("expected a whole number, found ") + TypeName(*v));
  const std::optional<int32_t> n = engine::JsonToInteger<int32_t>(*v);
  // Catches integers that pass the type check but do not fit, such as 3000000000.
  if (!n) Fail(PointerOf(key), engine::JsonKind(*v) + " is outside the 32-bit range");
  out = *n;
}

void JsonFields::Bool(const char* key, bool& out) {
  const nlohmann::json* v = Take(key);
  if (!v) return;
  if (!v->is_boolean()) Fail(PointerOf(key), std::string("expected true or false, found ") + TypeName(*v));
  out = v->get<bool>();
}

void JsonFields::Float(const char* key, float& out) {
  const nlohmann::json* v = Take(key);
  if (!v) return;
  if (!v->is_number()) Fail(PointerOf(key), std::string("expected a number, found ") + TypeName(*v));
  // 1e39 is a valid double but beyond the largest float, about 3.4e38. The negated "<=" also
  // refuses NaN, since comparing with NaN is false.
  if (!(std::fabs(v->get<double>()) <= std::numeric_limits<float>::max()))
    Fail(PointerOf(key), engine::JsonKind(*v) + " is too large for a float");
  out = v->get<float>();
}

void JsonFields::String(const char* key, std::string& out) {
  const nlohmann::json* v = Take(key);
  if (!v) return;
  if (!v->is_string()) Fail(PointerOf(key), std::string("expected a string, found ") + TypeName(*v));
  out = v->get<std::string>();
}

void JsonFields::String(const char* key, std::optional<std::string>& out) {
  const nlohmann::json* v = Take(key);
  if (!v) return;
  // An explicit null clears a default already in `out`, while an absent key keeps it.
  if (v->is_null()) {
    out.reset();
    return;
  }
  if (!v->is_string()) Fail(PointerOf(key), std::string("expected a string or null, found ") + TypeName(*v));
  out = v->get<std::string>();
}

void JsonFields::Done() const {
  for (auto it = object_.begin(); it != object_.end(); ++it)
    if (!asked_.count(it.key())) Fail(pointer_ + "/" + Escape(it.key()), "unknown field");
}

}  // namespace lumora
