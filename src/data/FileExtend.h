#pragma once
// The game's files in the persistent data directory, and small file helpers.
//
// Data files ("GameData.gd") are written safely: the new content goes to a temporary file in
// the same folder, is flushed to disk, and replaces the old file by a rename; the previous file
// is kept as "<name>.gd.bak". A crash or a full disk in the middle of a save therefore never
// loses the player's progress. Loading falls back to the backup when the main file cannot be
// read, and a damaged file is set aside as "<name>.gd.damaged-N" instead of being overwritten.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/FileStatus.h"
#include "data/StageData.h"

namespace lumora {

class FileExtend {
 public:
  // The persistent data directory joined with `fileName`.
  static std::filesystem::path FileNameToPath(std::string_view fileName);

  // Writes `data` to FileNameToPath(fileName + ".gd"). Failures are logged; returns whether the
  // new content is in place.
  static bool SaveData(std::string_view fileName, const GameData& data);
  // The graph in FileNameToPath(fileName + ".gd") (or its backup), or nullopt when there is none
  // or neither can be read.
  static std::optional<GameData> LoadData(std::string_view fileName);
  static void Delete(const std::filesystem::path& path);

  // Writes all bytes to `path`, replacing it, creating its folder when missing.
  static void Save(const std::function<void(FileStatus)>& status, const std::filesystem::path& path,
                   const std::vector<uint8_t>& fileBytes);
  // Writes `data` as indented JSON to `path`; failures reach the caller as exceptions.
  static void SaveItemJson(const nlohmann::json& data, const std::filesystem::path& path);
  // The last three "/"-separated pieces of `url`, or "" when it has fewer than three.
  static std::string HideUrl(std::string_view url);

  // Replaces `path` with `bytes` atomically (temporary file, fsync, rename, fsync of the folder),
  // moving the old file to `keepPreviousAs` when one is named. Returns false and fills `error` on
  // failure; the old file is then untouched.
  static bool WriteAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                              std::string* error, const std::filesystem::path& keepPreviousAs = {});
};

}  // namespace lumora
