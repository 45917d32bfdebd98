#pragma once
// Reads the fields of one object of a content file (the stage catalogue, the game settings)
// and names the JSON pointer of whatever is wrong:
//
//   JsonFields f(doc, "");                 // "/" when the document is not an object
//   f.Int("timePlayToShowAds", config.timePlayToShowAds);   // absent: keeps the default
//   f.Done();                              // "/timePlaytoShowAds: unknown field"
//
// Every failure throws std::runtime_error("<pointer>: <what is wrong>"); the caller catches it,
// logs it once with the file's name and falls back to its defaults.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace lumora {

class JsonFields {
 public:
  JsonFields(const nlohmann::json& object, std::string pointer);

  void Int(const char* key, int32_t& out);
  void Bool(const char* key, bool& out);
  void Float(const char* key, float& out);
  void String(const char* key, std::string& out);
  void String(const char* key, std::optional<std::string>& out);  // null is allowed
  // The value at `key` when present (for arrays and nested objects), else nullptr.
  const nlohmann::json* Find(const char* key);
  // The pointer of a field: "/list/3" + "/name".
  std::string PointerOf(const char* key) const;
  // Fails on a field that no read above asked for (a misspelt name would go unnoticed).
  void Done() const;

  [[noreturn]] static void Fail(const std::string& pointer, const std::string& what);

 private:
  const nlohmann::json* Take(const char* key);

  const nlohmann::json& object_;
  std::string pointer_;
  std::set<std::string, std::less<>> asked_;
};

}  // namespace lumora
