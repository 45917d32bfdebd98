#include "data/FileExtend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "data/GameDataFormat.h"
#include "data/WebRequest.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"

namespace lumora {
namespace fs = std::filesystem;
using engine::Log;

namespace {

constexpr uintmax_t kMaxDataFile = 512ull << 20;  // far beyond any real progress file

bool ReadFile(const fs::path& path, std::vector<uint8_t>& out, std::string& error) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    error = path.string() + ": " + ec.message();
    return false;
  }
  if (size > kMaxDataFile) {
    error = path.string() + ": file too large (" + std::to_string(size) + " bytes)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot open for reading: " + std::strerror(errno);
    return false;
  }
  out.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
  if (static_cast<uintmax_t>(in.gcount()) != size) {
    error = path.string() + ": read failed";
    return false;
  }
  return true;
}

// Moves a file that cannot be read out of the way, so the next save does not overwrite it.
void SetAside(const fs::path& path) {
  for (int n = 1; n < 1000; ++n) {
    fs::path target = path;
    target += ".damaged-" + std::to_string(n);
    std::error_code ec;
    if (fs::exists(target, ec)) continue;
    fs::rename(path, target, ec);
    if (ec) Log::Error("[LoadData] cannot set aside " + path.string() + ": " + ec.message());
    else Log::Warning("[LoadData] kept the unreadable file as " + target.string());
    return;
  }
}

bool SyncFolder(const fs::path& folder, std::string* error) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    if (error) *error = folder.string() + ": " + std::strerror(errno);
    return false;
  }
  const int rc = ::fsync(fd);
  ::close(fd);
  return rc == 0 || (error && (*error = folder.string() + ": fsync: " + std::strerror(errno)).empty());
}

}  // namespace

fs::path FileExtend::FileNameToPath(std::string_view fileName) {
  return engine::Engine::Get().config().dataDir / std::string(fileName);
}

bool FileExtend::WriteAtomically(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error,
                                 const fs::path& keepPreviousAs) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  std::error_code ec;
  if (!path.parent_path().empty()) fs::create_directories(path.parent_path(), ec);
  fs::path tmp = path;
  tmp += ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(tmp.string() + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail(tmp.string() + ": " + why);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(tmp.string() + ": fsync: " + why);
  }
  ::close(fd);
  // The old content becomes the backup before the new one takes its place. Between the two
  // renames only the backup exists, and loading falls back to it.
  if (!keepPreviousAs.empty() && fs::exists(path, ec)) {
    if (::rename(path.c_str(), keepPreviousAs.c_str()) != 0)
      Log::Warning("[SaveData] backup not kept: " + keepPreviousAs.string() + ": " + std::strerror(errno));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    return fail(path.string() + ": " + why);
  }
  SyncFolder(path.parent_path(), nullptr);
  return true;
}

bool FileExtend::SaveDataTo(const fs::path& path, const GameData& data, std::string* error) {
  const std::vector<uint8_t> bytes = GameDataFormat::Write(data);
  fs::path bak = path;
  bak += ".bak";
  return WriteAtomically(path, bytes, error, bak);
}

bool FileExtend::SaveData(std::string_view fileName, const GameData& data) {
  const fs::path path = FileNameToPath(std::string(fileName) + ".gd");
  try {
    std::error_code ec;
    const bool existed = fs::exists(path, ec);
    std::string error;
    if (!SaveDataTo(path, data, &error)) {
      Log::Error("[SaveData] Exception: " + std::string(fileName) + " " + error);
      return false;
    }
    if (existed) {
      Log::Info("[SaveData] Done: " + std::string(fileName) + " " +
                engine::Engine::Get().clock().localNow().ToString() + "\n" + path.string());
    } else {
      Log::Info("[SaveData] Done: " + std::string(fileName) + "\n" + path.string());
    }
    return true;
  } catch (const std::exception& e) {
    Log::Error("[SaveData] Exception: " + std::string(fileName) + " " + e.what());
    return false;
  }
}

std::optional<GameData> FileExtend::LoadData(std::string_view fileName) {
  const std::string name(fileName);
  const fs::path path = FileNameToPath(name + ".gd");
  fs::path bak = path;
  bak += ".bak";
  std::error_code ec;
  const bool haveMain = fs::exists(path, ec);
  const bool haveBackup = fs::exists(bak, ec);
  if (!haveMain && !haveBackup) {
    Log::Warning("[LoadData] Error " + name + " NOT found");
    return std::nullopt;
  }
  auto tryLoad = [&](const fs::path& file) -> std::optional<GameData> {
    std::vector<uint8_t> bytes;
    std::string error;
    std::optional<GameData> data;
    if (ReadFile(file, bytes, error)) {
      data = GameDataFormat::Read(bytes, &error);
      if (!data) error = file.string() + ": " + error;
    }
    if (!data) {
      Log::Error("[LoadData]: Exception: " + name + " " + error);
      SetAside(file);
    }
    return data;
  };
  if (haveMain) {
    if (auto data = tryLoad(path)) {
      Log::Info("[LoadData] Done: " + name);
      return data;
    }
  } else {
    Log::Warning("[LoadData] " + path.string() + " is missing; trying its backup");
  }
  if (haveBackup) {
    if (auto data = tryLoad(bak)) {
      Log::Warning("[LoadData] Done: " + name + " (from the backup " + bak.string() + ")");
      return data;
    }
  }
  return std::nullopt;
}

void FileExtend::Delete(const fs::path& path) {
  std::error_code ec;
  if (fs::exists(path, ec)) {
    fs::remove(path, ec);
    if (ec) Log::Error("[WWWWHeper] + Delete: " + ec.message());
  }
}

void FileExtend::Save(const std::function<void(FileStatus)>& status, const fs::path& path,
                      const std::vector<uint8_t>& fileBytes) {
  std::string shown = path.string();
  std::replace(shown.begin(), shown.end(), '/', '\\');
  try {
    std::error_code ec;
    if (!path.parent_path().empty()) fs::create_directories(path.parent_path(), ec);
    std::string error;
    if (!WriteAtomically(path, fileBytes, &error)) {
      Log::Warning("Failed To Save Data to: " + shown);
      Log::Warning("Error: " + error);
      if (status) status(FileStatus::NotFound);
      return;
    }
    Log::Info("Saved Data to: " + shown);
    if (status) status(FileStatus::Success);
  } catch (const std::exception& e) {
    Log::Warning("Failed To Save Data to: " + shown);
    Log::Warning(std::string("Error: ") + e.what());
    if (status) status(FileStatus::Fail);
  }
}

void FileExtend::SaveItemJson(const nlohmann::json& data, const fs::path& path) {
  const std::string text = data.dump(4);
  std::string error;
  if (!WriteAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), &error))
    throw std::runtime_error("SaveItemJson: " + error);
  Log::Info("File created: " + path.string());
}

std::string FileExtend::HideUrl(std::string_view url) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t slash = url.find('/', start);
    pieces.push_back(url.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (pieces.size() < 3) return "";
  std::string out;
  for (size_t i = pieces.size() - 3; i < pieces.size(); ++i) {
    if (i > pieces.size() - 3) out += '/';
    out += pieces[i];
  }
  return out;
}

// --- Downloads ---

engine::Routine FileExtend::DOLoadTexture(std::function<void(std::shared_ptr<engine::Image>, FileStatus)> result,
                                          std::string url) {
  WebRequest request(url);  // released when the routine ends, however it ends
  float progress = 0;
  float stall = 0;
  request.Poll();
  while (!request.isDone()) {
    const float now = request.downloadProgress();
    if (now == progress) {
      stall += engine::Engine::Get().clock().deltaTime();
    } else {
      stall = 0;
      progress = now;
    }
    if (stall >= kDownloadStallSeconds) {
      Log::Error("[FileHelper] DOLoadTexture: " + url + " TimeOut");
      request.Abort();
      if (result) result(nullptr, FileStatus::TimeOut);
      co_return;
    }
    OnProcessChanged.Raise(progress);
    co_await engine::WaitFrame();
    request.Poll();
  }
  if (!request.succeeded()) {
    Log::Error(request.error());
    if (result) result(nullptr, FileStatus::Fail);
    co_return;
  }
  std::string why;
  std::shared_ptr<engine::Image> texture = engine::Image::DecodePng(request.data().data(), request.data().size(), &why);
  if (!texture) {
    Log::Error("[FileHelper] DOLoadTexture: " + url + " is not a picture: " + why);
    if (result) result(nullptr, FileStatus::Fail);
    co_return;
  }
  Log::Info("[FileHelper] DOLoadTexture:  " + url);
  if (result) result(std::move(texture), FileStatus::Success);
}

engine::Routine FileExtend::DOLoadSprite(std::string url, std::function<void(std::shared_ptr<engine::Sprite>)> result) {
  std::shared_ptr<engine::Image> texture;
  FileStatus status = FileStatus::Fail;
  co_await DOLoadTexture(
      [&](std::shared_ptr<engine::Image> t, FileStatus s) {
        texture = std::move(t);
        status = s;
      },
      url);
  std::shared_ptr<engine::Sprite> sprite;
  if (status == FileStatus::Success && texture) {
    try {
      // Named after the file in the address: "https://cdn/x/face.png" -> "face".
      std::string name = url.substr(url.find_last_of('/') + 1);
      name = name.substr(0, name.find_first_of("?#"));
      name = name.substr(0, name.rfind('.'));
      sprite = engine::Sprite::FromImage(std::move(texture), name, 100, {0, 0});
    } catch (const std::exception& e) {
      Log::Error(std::string("DoLoadSprite: ") + e.what());
      sprite = nullptr;
    }
  }
  if (result) result(std::move(sprite));
}

// --- Network ---

bool FileExtend::IsConnected() {
  network = engine::Network::Reachability();
  isConnected = network == engine::NetworkReachability::ViaCarrier || network == engine::NetworkReachability::ViaLocalArea;
  return isConnected;
}

std::string FileExtend::NetworkType() {
  IsConnected();
  switch (network) {
    case engine::NetworkReachability::ViaCarrier: return "Mobile";
    case engine::NetworkReachability::ViaLocalArea: return "Wifi";
    default: return "Unknow";
  }
}

}  // namespace lumora
