#pragma once
// A JSON document read into one flat array of values, in the file's order: for readers that
// walk a document once, front to back, and want its objects' keys in the order written (the
// skeleton reader). Reading builds no tree of its own: one array of values and one buffer of
// the texts, so a 60 KB file is two allocations growing instead of thousands.
//
// Text that is not JSON, nesting deeper than kJsonDepthLimit and numbers too large for a
// double are refused with the same messages as ParseJson (JsonReading.h). So is an object that
// names a key twice (which a document tree would keep only once, silently): "<pointer>: the key
// "x" comes twice in one object".
//
// Values are numbered from 0 (the whole document). A container's members follow it: the
// first at index + 1, each next one at the previous member's `end`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonTape {
 public:
  enum class Type : uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };
  struct Value {
    Type type = Type::Null;
    bool boolean = false;
    uint32_t count = 0;  // members of an array or object
    uint32_t end = 0;    // the index after this value and everything inside it
    uint32_t keyAt = 0, keySize = 0;    // an object member's key, in the texts
    uint32_t textAt = 0, textSize = 0;  // a string's text
    union {
      double real;
      int64_t integer;
      uint64_t whole;
    };
    Value() : real(0) {}
  };

  // The document, or nullopt with `error` saying what is wrong and where. Never throws.
  static std::optional<JsonTape> Parse(std::string_view text, std::string& error);

  const Value& operator[](uint32_t index) const { return values_[index]; }
  size_t size() const { return values_.size(); }
  std::string_view Text(const Value& v) const { return {texts_.data() + v.textAt, v.textSize}; }
  std::string_view Key(const Value& v) const { return {texts_.data() + v.keyAt, v.keySize}; }
  // "12", "an object", "\"text\"": what the value is, as JsonKind says it of a document's.
  std::string Kind(uint32_t index) const;
  // The value as a double (numbers only).
  double Number(const Value& v) const {
    return v.type == Type::Float ? v.real : v.type == Type::Integer ? static_cast<double>(v.integer)
                                                                    : static_cast<double>(v.whole);
  }

 private:
  friend class JsonTapeBuilder;
  std::vector<Value> values_;
  std::string texts_;
};

}  // namespace engine
