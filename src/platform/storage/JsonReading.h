#pragma once
// Reading JSON that comes from outside the program: content files, the player's preferences,
// configuration, files other programs wrote. Every reader goes through here so that nothing a
// file holds can end the program:
//
//   std::string error;
//   bool ok = ReadJson<nlohmann::json>(text, error, [&](const nlohmann::json& doc) {
//     lives = JsonInteger<int>(JsonAt(doc, "lives", ""), "/lives");  // JsonFault when it does not fit
//     speed = JsonFloat(doc.at("speed"), "/speed");                  // a finite number in float's range
//   });
//   if (!ok) Log::Error("[Game] " + file + ": " + error);           // "/lives: expected ..., found ..."
//
// What is refused, with one message naming the place:
//   - text that is not JSON ("line 3, column 7: syntax error ..."), including a number too
//     large for a double ("1e400");
//   - nesting deeper than kJsonDepthLimit, refused before the parser builds anything, so every
//     later walk of a document (copies, comparisons, dumps, the readers) stays well inside the
//     stack;
//   - whatever `read` throws: a JsonFault ("<pointer>: <what>"), an exception of the JSON
//     library (a wrong type asked of a value, a missing key through at()), any std::exception.
// Integers are read in their type's range or refused, never wrapped; floats must be finite
// and fit a float.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace engine {

// The deepest nesting of arrays and objects any reader accepts.
inline constexpr int kJsonDepthLimit = 256;

// A fault at one place of a document; `pointer` is a JSON pointer ("" for the whole document).
struct JsonFault {
  std::string pointer;
  std::string what;
};
[[noreturn]] void JsonFail(std::string pointer, std::string what);

// "/a/b" from "/a" and "b", escaping "~" and "/" as JSON pointers do; "/a/3" from "/a" and 3.
std::string JsonPointerJoin(const std::string& base, std::string_view key);
std::string JsonPointerJoin(const std::string& base, size_t index);
// "pointer: what", with "/" for the whole document.
std::string DescribeJsonFault(const JsonFault& fault);

// --- Parsing ---

// "line L, column C" of a byte offset in `text`.
std::string JsonPosition(std::string_view text, size_t offset);

// The document, or nullopt with `error` saying what is wrong and where. Never throws.
template <class Json = nlohmann::json>
std::optional<Json> ParseJson(std::string_view text, std::string& error);

// Runs `read`; every exception it throws becomes `error` (see above) and false.
template <class Fn>
bool GuardJsonRead(std::string& error, Fn&& read);

// ParseJson, then GuardJsonRead(read(document)).
template <class Json = nlohmann::json, class Fn>
bool ReadJson(std::string_view text, std::string& error, Fn&& read) {
  std::optional<Json> doc = ParseJson<Json>(text, error);
  if (!doc) return false;
  return GuardJsonRead(error, [&] { read(static_cast<const Json&>(*doc)); });
}

// --- Checked values (each fails with a JsonFault at `pointer`) ---

// "12", "an object", "an array", "\"text\"": what a value is, short enough for a message.
template <class Json>
std::string JsonKind(const Json& j);

// The whole number `j` holds, when it is one and fits T; nullopt otherwise.
template <class T, class Json>
std::optional<T> JsonToInteger(const Json& j);

template <class T, class Json>
T JsonInteger(const Json& j, const std::string& pointer);
template <class Json>
double JsonNumber(const Json& j, const std::string& pointer);  // finite
template <class Json>
float JsonFloat(const Json& j, const std::string& pointer);  // finite, within float's range
template <class Json>
bool JsonBool(const Json& j, const std::string& pointer);
template <class Json>
const std::string& JsonString(const Json& j, const std::string& pointer);
// The member `key` of the object `j` (at `pointer`); JsonFault when `j` is no object or has none.
template <class Json>
const Json& JsonAt(const Json& j, std::string_view key, const std::string& pointer);

// ---------------------------------------------------------------------------------------------

namespace detail {
std::string JsonLibraryReason(const char* what);  // the text of an exception, without its "[json....]" tag
std::string DescribeJsonNumber(double value);
}  // namespace detail

template <class Fn>
bool GuardJsonRead(std::string& error, Fn&& read) {
  try {
    read();
    return true;
  } catch (const JsonFault& fault) {
    error = DescribeJsonFault(fault);
  } catch (const nlohmann::json::exception& e) {
    error = detail::JsonLibraryReason(e.what());
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

template <class Json>
std::string JsonKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::boolean:
      return j.template get<bool>() ? "true" : "false";
    case Json::value_t::string: {
      const std::string& s = j.template get_ref<const typename Json::string_t&>();
      std::string shown = s.size() > 30 ? s.substr(0, 27) + "..." : s;
      return Json(shown).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    case Json::value_t::number_integer:
      return std::to_string(j.template get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(j.template get<std::uint64_t>());
    case Json::value_t::number_float:
      return detail::DescribeJsonNumber(j.template get<double>());
    default:
      return "nothing";
  }
}

template <class T, class Json>
std::optional<T> JsonToInteger(const Json& j) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
  using Limits = std::numeric_limits<T>;
  if (j.is_number_unsigned()) {
    const std::uint64_t u = j.template get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
    return static_cast<T>(u);
  }
  if (j.is_number_integer()) {
    const std::int64_t s = j.template get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      if (s < 0 || static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
    } else {
      if (s < static_cast<std::int64_t>(Limits::min()) || s > static_cast<std::int64_t>(Limits::max()))
        return std::nullopt;
    }
    return static_cast<T>(s);
  }
  return std::nullopt;
}

template <class T, class Json>
T JsonInteger(const Json& j, const std::string& pointer) {
  if (std::optional<T> v = JsonToInteger<T>(j)) return *v;
  using Limits = std::numeric_limits<T>;
  const std::string range = std::to_string(Limits::min()) + " to " + std::to_string(Limits::max());
  if (j.is_number_integer()) JsonFail(pointer, JsonKind(j) + " is out of range (" + range + ")");
  JsonFail(pointer, "expected a whole number from " + range + ", found " + JsonKind(j));
}

template <class Json>
double JsonNumber(const Json& j, const std::string& pointer) {
  if (!j.is_number()) JsonFail(pointer, "expected a number, found " + JsonKind(j));
  const double v = j.template get<double>();
  // The parser refuses infinities; a document built in code may still hold one.
  if (!(v == v) || v > std::numeric_limits<double>::max() || v < -std::numeric_limits<double>::max())
    JsonFail(pointer, "the number is not finite");
  return v;
}

template <class Json>
float JsonFloat(const Json& j, const std::string& pointer) {
  const double v = JsonNumber(j, pointer);
  if (v > std::numeric_limits<float>::max() || v < -std::numeric_limits<float>::max())
    JsonFail(pointer, JsonKind(j) + " is too large for a float (at most about 3.4e38)");
  return static_cast<float>(v);
}

template <class Json>
bool JsonBool(const Json& j, const std::string& pointer) {
  if (!j.is_boolean()) JsonFail(pointer, "expected true or false, found " + JsonKind(j));
  return j.template get<bool>();
}

template <class Json>
const std::string& JsonString(const Json& j, const std::string& pointer) {
  if (!j.is_string()) JsonFail(pointer, "expected a text, found " + JsonKind(j));
  return j.template get_ref<const std::string&>();
}

template <class Json>
const Json& JsonAt(const Json& j, std::string_view key, const std::string& pointer) {
  if (!j.is_object()) JsonFail(pointer, "expected an object, found " + JsonKind(j));
  const auto it = j.find(std::string(key));
  if (it == j.end()) JsonFail(pointer, "missing \"" + std::string(key) + "\"");
  return *it;
}

}  // namespace engine
