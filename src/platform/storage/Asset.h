#pragma once
// Base of everything the resource folders hand out (clips, pictures, skeletons, JSON
// documents, prefabs), the file a loader turns into one, and the outcome of a load.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Asset {
 public:
  virtual ~Asset() = default;
  std::string name;  // file name without extension: "Button"
  std::string path;  // resource path without extension, below the assets folder: "Sounds/Button"
};

// One file of the resource folders as a loader sees it. Loaders run on the main thread.
struct AssetFile {
  std::filesystem::path file;  // where it lies on disk
  std::string path;            // resource path without extension ("Sounds/Button")
  std::vector<std::uint8_t> bytes;  // the whole file
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

// Outcome of an asynchronous load (the game maps it onto its own FileStatus).
enum class LoadStatus {
  Pending,   // not finished yet
  Success,   // the asset (or folder) was found and loaded
  NotFound,  // nothing at that path, or no such folder
  Failed,    // a file was there but could not be read or decoded (see error())
};

const char* ToString(LoadStatus status);

}  // namespace engine
