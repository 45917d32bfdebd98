#pragma once
// The player's key-value preferences (int, float, string) in one file, "prefs.json" in the
// engine's data directory.
//
//   Preferences& prefs = Preferences::Get();
//   if (prefs.GetInt("isFirstOpen", 1) == 1) { ...; prefs.SetInt("isFirstOpen", 0); prefs.Save(); }
//
// - The file is read when the engine first asks for the preferences; values live in memory.
// - Save() writes the file atomically (temporary file, fsync, rename): a crash leaves the old
//   file or the new one, never half of one. Unsaved changes are also written when the
//   application is paused or quits and when the engine shuts down cleanly.
// - A key holds one value of one kind; setting another kind replaces it. Reading a key as a
//   kind it does not hold gives the default, as a missing key does.
// - A damaged file (not JSON, or not the shape below) logs one warning naming the file and the
//   reason, is kept beside the new one as "prefs.json.damaged-<n>", and the preferences start
//   from defaults. The damaged file is never overwritten.
// File: {"int": {"key": 1}, "float": {"key": 0.5}, "string": {"key": "text"}}.
// Main thread only.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/scene/Engine.h"

namespace engine {

class Preferences : public Subsystem {
 public:
  static constexpr const char* kFileName = "prefs.json";

  explicit Preferences(Engine& engine);
  ~Preferences() override;
  // The preferences of the running engine.
  static Preferences& Get();

  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Writes the file when anything changed since the last write. false after logging an error
  // (the file on disk keeps its previous content; the values stay in memory).
  bool Save();

  const std::filesystem::path& file() const { return file_; }

  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  using Value = std::variant<int, float, std::string>;
  void Load();
  void Set(std::string_view key, Value value);

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
  bool keepOffDisk_ = false;  // a damaged file could not be moved aside: never overwrite it
};

}  // namespace engine
