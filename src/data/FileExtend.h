#pragma once
// The game's files in the persistent data directory, and small file helpers.
//
// Data files ("GameData.gd") are written safely: the new content goes to a temporary file in
// the same folder, is flushed to disk, and replaces the old file by a rename; the previous file
// is kept as "<name>.gd.bak". A crash or a full disk in the middle of a save therefore never
// loses the player's progress. Every save has a temporary file of its own (created exclusively,
// never through a link), only a regular file is ever replaced, and a save that cannot keep the
// backup does not happen; whenever a save does not happen the caller is told. Loading reads
// only regular files, checks the header before the rest and never reads past the largest save
// file; it falls back to the backup when the main file cannot be read, and a damaged file is
// set aside as "<name>.gd.damaged-N" instead of being overwritten.
//
// The routines below (DOLoadRes, DOLoadTexture, DOLoadSprite) run on a host component:
//   host->StartRoutine(FileExtend::DOLoadRes<engine::TextAsset>(OnText, "Localization"));
// Their callback is called once, when they end; a routine stopped earlier never calls it.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/FileStatus.h"
#include "core/Notification.h"
#include "data/StageData.h"
#include "platform/render/Image.h"
#include "platform/render/Sprite.h"
#include "platform/routine/Routine.h"
#include "platform/services/Network.h"
#include "platform/storage/Resources.h"

namespace lumora {

// The class-wide state of FileExtend, one per run of the game (engine::ClassState).
struct FileExtendState {
  bool isConnected = false;
  engine::NetworkReachability network = engine::NetworkReachability::NotReachable;
};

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
  // The save itself, for any path (the data manager's file and the `save write` tool): the
  // graph in the save format, replaced atomically, the previous file kept as path + ".bak".
  static bool SaveDataTo(const std::filesystem::path& path, const GameData& data, std::string* error);

  // --- Resource folders and downloads ---
  // Loads `fileName` of asset kind T (text asset, audio clip, picture) from the resource
  // folders on a later frame, waiting a frame at a time: result(asset, Success), or
  // result(nullptr, NotFound) when there is none (or it cannot be read).
  template <class T>
  static engine::Routine DOLoadRes(std::function<void(std::shared_ptr<T>, FileStatus)> result, std::string fileName);
  // An HTTP GET of a picture at `url`, moved on once a frame (never blocking it). Raises
  // OnProcessChanged with the progress each frame; when the progress has not moved for 5 s of
  // game time, aborts with result(nullptr, TimeOut). A network or HTTP error, or a body that is
  // not a picture, gives result(nullptr, Fail) and one error line naming the address and why;
  // else result(texture, Success).
  static engine::Routine DOLoadTexture(std::function<void(std::shared_ptr<engine::Image>, FileStatus)> result,
                                       std::string url);
  // DOLoadTexture, then a sprite over the whole picture with its pivot at the bottom-left
  // corner: result(sprite), or result(nullptr) on any failure.
  static engine::Routine DOLoadSprite(std::string url, std::function<void(std::shared_ptr<engine::Sprite>)> result);
  static constexpr float kDownloadStallSeconds = 5.0f;
  // Download progress, 0..1 (any number of subscribers).
  static inline Notification<float> OnProcessChanged{"FileExtend.OnProcessChanged"};

  // --- Network ---
  // Reads the engine's reachability into `network` and `isConnected`: true over carrier data or
  // a local area network.
  static bool IsConnected();
  // "Mobile" for carrier data, "Wifi" for a local area network, "Unknow" otherwise.
  static std::string NetworkType();
  static FileExtendState& State() { return engine::ClassState<FileExtendState>(); }

  // Writes all bytes to `path`, replacing it, creating its folder when missing.
  static void Save(const std::function<void(FileStatus)>& status, const std::filesystem::path& path,
                   std::span<const uint8_t> fileBytes);
  // Writes `data` as indented JSON to `path`; failures reach the caller as exceptions.
  static void SaveItemJson(const nlohmann::json& data, const std::filesystem::path& path);
  // The last three "/"-separated pieces of `url`, or "" when it has fewer than three.
  static std::string HideUrl(std::string_view url);

  // Replaces `path` with `bytes` atomically (temporary file, fsync, rename, fsync of the folder),
  // moving the old file to `keepPreviousAs` when one is named. The temporary file has a name of
  // its own for every call, created exclusively and never through a link; only a regular file
  // (or nothing) at `path` is replaced, and a folder where the backup goes is refused. Returns
  // false and fills `error` ("...; nothing was saved") on failure; the old file is then untouched.
  static bool WriteAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                              std::string* error, const std::filesystem::path& keepPreviousAs = {});

  // A save file's bytes, read safely: only a regular file, its header checked before the rest
  // is read, never more than GameDataFormat::kMaxFileBytes. False with `error` naming the file.
  static bool ReadSaveFile(const std::filesystem::path& path, std::string& out, std::string* error);
  // What `fd` holds (a file or a pipe), at most `maxBytes`; with `saveHeader` its first bytes
  // must be a save file's header, checked before anything more is read. `name` goes in `error`.
  // `slack`: room kept free after the bytes (a parser that reads a little past the end).
  static bool ReadBounded(int fd, const std::string& name, size_t maxBytes, bool saveHeader, std::string& out,
                          std::string* error, size_t slack = 0);
};

// --- Template definitions ---

template <class T>
engine::Routine FileExtend::DOLoadRes(std::function<void(std::shared_ptr<T>, FileStatus)> result, std::string fileName) {
  engine::AsyncLoad<T> load = engine::Resources::LoadAsync<T>(fileName);
  while (!load.isDone()) co_await engine::WaitFrame();
  std::shared_ptr<T> asset = load.result();
  if (result) result(asset, asset ? FileStatus::Success : FileStatus::NotFound);
}

}  // namespace lumora
