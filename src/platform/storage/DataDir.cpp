/*
 * Finds the persistent data folder and creates it when needed. Path() checks the folder on every
 * call, so one deleted while the game runs is made again by the next call.
 */
#include "platform/storage/DataDir.h"

#include <cstdlib>
#include <system_error>

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"

namespace engine {

std::filesystem::path DataDir::Path() {
  const std::filesystem::path dir = Engine::Get().config().dataDir;
  std::string error;
  if (!Ensure(dir, error)) Log::Error("[DataDir] " + error);
  return dir;
}

// Pass a relative name: with an absolute one, operator/ drops the data folder and returns the name
// alone.
std::filesystem::path DataDir::File(std::string_view name) { return Path() / std::filesystem::path(name); }

bool DataDir::Ensure(const std::filesystem::path& dir, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    error = dir.string() + ": cannot create the data folder (" + (ec ? ec.message() : "not a folder") + ")";
    return false;
  }
  return true;
}

std::filesystem::path DataDir::UserDefault() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is skipped and HOME is tried next, so the result does not depend on the
  // working folder.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / kAppFolder;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / kAppFolder;
  return "data";
}

}  // namespace engine
