#pragma once
// The persistent data directory: where the game keeps the player's files (preferences, the
// data file, service logs). One per engine (EngineConfig::dataDir); created on demand.
//
//   std::filesystem::path save = DataDir::File("GameData.gd");
//
// For the program's own default, the app asks UserDefault() before it builds the engine.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class DataDir {
 public:
  // The running engine's data directory, created when missing (a failure is logged once per
  // call as an error naming the folder; the path is returned anyway).
  static std::filesystem::path Path();
  // Path() / name.
  static std::filesystem::path File(std::string_view name);
  // Creates `dir` and its parents when missing. false and `error` on failure.
  static bool Ensure(const std::filesystem::path& dir, std::string& error);
  // The user's data folder for this game: $XDG_DATA_HOME/LumoraMakeover when that variable
  // holds an absolute path, else $HOME/.local/share/LumoraMakeover, else "data" (relative to
  // the working folder) when neither is set.
  static std::filesystem::path UserDefault();

  static constexpr const char* kAppFolder = "LumoraMakeover";
};

}  // namespace engine
