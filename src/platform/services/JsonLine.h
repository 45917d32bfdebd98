#pragma once
// One JSON object written straight into a string, for event files that a person reads line by
// line. Keys keep the order they were added in; strings are escaped; numbers use the shortest
// text that reads back to the same value (non-finite numbers become null).
//
//   JsonLine line;
//   line.Add("event", "load").Add("unit", unit).Add("latency", 0.5);
//   line.BeginObject("params").Add("level", "12").EndObject();
//   std::string_view text = line.Finish();   // {"event":"load",...}
//
// Cheap to reuse: Clear() keeps the capacity.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class JsonLine {
 public:
  JsonLine() { Clear(); }

  JsonLine& Add(std::string_view key, std::string_view value);
  JsonLine& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
  JsonLine& Add(std::string_view key, const std::string& value) { return Add(key, std::string_view(value)); }
  JsonLine& Add(std::string_view key, double value);
  JsonLine& Add(std::string_view key, int64_t value);
  JsonLine& Add(std::string_view key, int value) { return Add(key, static_cast<int64_t>(value)); }
  JsonLine& Add(std::string_view key, bool value);
  JsonLine& AddNull(std::string_view key);
  // `json` must already be valid JSON text.
  JsonLine& AddRaw(std::string_view key, std::string_view json);
  JsonLine& BeginObject(std::string_view key);
  JsonLine& EndObject();

  // Closes every open object and returns the text (without a newline). Adding after Finish
  // starts nothing new: call Clear() first.
  std::string_view Finish();
  void Clear();

  // Appends `text` as a JSON string literal (with quotes) to `out`.
  static void AppendQuoted(std::string& out, std::string_view text);
  static void AppendNumber(std::string& out, double value);

 private:
  void Key(std::string_view key);
  std::string text_;
  int depth_ = 0;
  bool first_ = true;
  bool finished_ = false;
};

}  // namespace engine
