/*
 * Keeps save files intact across crashes and damage, and offers downloads, JSON output and a
 * network check beside that. Saving goes from SaveData through SaveDataTo, which encodes the
 * record, to WriteAtomically, which puts the bytes in a temporary file and renames it into place.
 * Loading goes the other way: LoadData tries the main file and then the backup, each through
 * ReadSaveFile and ReadBounded before decoding. The two sides depend on each other, since the
 * order of renames in a save leaves a state that loading knows how to recover from. Downloads are
 * coroutines advanced once a frame.
 */
#include "data/FileExtend.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "data/GameDataFormat.h"
#include "data/WebRequest.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Files.h"

namespace lumora {
namespace fs = std::filesystem;
using engine::Log;

namespace {

// Moves a file that cannot be read out of the way, so the next save does not overwrite it.
void SetAside(const fs::path& path) {
  for (int n = 1; n < 1000; ++n) {
    fs::path target = path;
    target += ".damaged-" + std::to_string(n);
    std::error_code ec;
    // Takes the first free number, so earlier damaged copies survive: with .damaged-1 and
    // .damaged-2 present, the file becomes .damaged-3.
    if (fs::exists(target, ec)) continue;
    fs::rename(path, target, ec);
    if (ec) Log::Error("[LoadData] cannot set aside " + path.string() + ": " + ec.message());
    else Log::Warning("[LoadData] kept the unreadable file as " + target.string());
    return;
  }
}

// Flushes the folder entry itself: after a rename, the file's own fsync does not guarantee that
// its new name survives a power cut. An empty path stands for the current folder.
bool SyncFolder(const fs::path& folder, std::string* error) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    if (error) *error = folder.string() + ": " + std::strerror(errno);
    return false;
  }
  const int rc = ::fsync(fd);
  ::close(fd);
  // On failure the right-hand side stores the message and still yields false, because the assigned
  // string contains ": fsync: " and so is not empty.
  return rc == 0 || (error && (*error = folder.string() + ": fsync: " + std::strerror(errno)).empty());
}

}  // namespace

fs::path FileExtend::FileNameToPath(std::string_view fileName) {
  return engine::Engine::Get().config().dataDir / std::string(fileName);
}

bool FileExtend::ReadBounded(int fd, const std::string& name, size_t maxBytes, bool saveHeader, std::string& out,
                             std::string* error, size_t slack) {
  auto fail = [&](const std::string& what) {
    if (error) *error = name + ": " + what;
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail("is a directory");
  const bool regular = S_ISREG(st.st_mode);
  out.clear();
  // Reads until `want` bytes are there or the source ends; false on a read error.
  auto fill = [&](size_t want) {
    // A read may return fewer bytes than asked, notably from a pipe, so this repeats until `want`
    // is reached or read returns 0. The string is enlarged before each read and cut back to what
    // arrived, so its size counts only real bytes, also after an interrupted call.
    while (out.size() < want) {
      const size_t have = out.size();
      // Reserving the slack together with the data keeps those extra bytes inside the allocation
      // without counting them in size().
      if (out.capacity() < want + slack) out.reserve(want + slack);
      out.resize(want);
      const ssize_t n = ::read(fd, out.data() + have, want - have);
      if (n < 0 && errno == EINTR) {
        out.resize(have);
        continue;
      }
      out.resize(have + static_cast<size_t>(std::max<ssize_t>(n, 0)));
      if (n < 0) return fail(std::string("read failed: ") + std::strerror(errno));
      if (n == 0) break;
    }
    return true;
  };
  // The header first: a file that is not a save file is refused whatever its size.
  if (saveHeader) {
    if (!fill(GameDataFormat::kHeaderBytes)) return false;
    std::string why;
    // A source shorter than the header reaches this check with fewer bytes, so the check must
    // judge by the length of the span.
    if (!GameDataFormat::CheckHeader(std::span(reinterpret_cast<const uint8_t*>(out.data()), out.size()), &why))
      return fail(why);
  }
  const std::string tooLarge = "more than " + std::to_string(maxBytes) + " bytes, larger than any file this reads";
  // Refuses by the reported size before the body is read. The test inside the loop is still needed
  // for pipes and for a file that grows meanwhile.
  if (regular && static_cast<uintmax_t>(st.st_size) > maxBytes) return fail(tooLarge);
  // A regular file is read in one go; a pipe grows the buffer as it comes, never past the bound.
  size_t want = regular ? static_cast<size_t>(st.st_size) + 1 : size_t{64} << 10;
  for (;;) {
    // One byte beyond the limit is enough to prove that the source is too large: with a limit of
    // 100, reading stops at 101 and is refused, while exactly 100 is accepted.
    want = std::min(want, maxBytes + 1);
    const size_t before = out.size();
    // The header may already have put more bytes in `out` than want asks for; taking the larger
    // keeps the goal from falling below what is there.
    if (!fill(std::max(want, before))) return false;
    if (out.size() > maxBytes) return fail(tooLarge);
    if (out.size() < want || out.size() == before) return true;  // the source ended
    want = out.size() * 2;
  }
}

bool FileExtend::ReadSaveFile(const fs::path& path, std::string& out, std::string* error) {
  // Non-blocking, so that a pipe or device in the file's place cannot stall the frame; only a
  // regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (error) *error = path.string() + ": cannot open for reading: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok;
  // Directories are let through on purpose, so that ReadBounded reports them with its own "is a
  // directory" message.
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    if (error) *error = path.string() + ": not a regular file";
    ok = false;
  } else {
    ok = ReadBounded(fd, path.string(), GameDataFormat::kMaxFileBytes, true, out, error);
  }
  ::close(fd);
  return ok;
}

namespace {

// "GameData.gd.tmp-<pid>-<n>-<random>": unique for every save of every process, so two writers
// never share one, and a stale file or link of that name is never written through.
fs::path TemporaryName(const fs::path& path) {
  // The counter is shared by all threads and atomic, so two saves of one process differ by it even
  // if their random parts agree; the process id separates running processes.
  static std::atomic<uint64_t> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  fs::path tmp = path;
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(random() % 1000000007u);
  return tmp;
}

// Temporary files that a save killed midway left beside `path` (their process has ended), and
// the one fixed name older builds used, are removed; links are removed, never followed.
void RemoveStaleTemporaries(const fs::path& path) {
  const std::string prefix = path.filename().string() + ".tmp";
  std::error_code ec;
  for (fs::directory_iterator it(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // A name that ends right after ".tmp" is the old fixed one and skips the process test.
    // Otherwise the id follows the dash: "GameData.gd.tmp-123-0-456" gives 123, as strtol stops at
    // the next dash.
    if (name.size() > prefix.size()) {
      if (name[prefix.size()] != '-') continue;
      const long pid = std::strtol(name.c_str() + prefix.size() + 1, nullptr, 10);
      // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH proves that
      // it is gone; a refusal for lack of permission means it is alive, so its file stays. The
      // files of this process stay for the same reason, which protects a save running on another
      // thread.
      if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    }
    const auto status = it->symlink_status(ec);
    if (!ec && (fs::is_regular_file(status) || fs::is_symlink(status))) ::unlink(it->path().c_str());
  }
}

// What stands at `path` without following a link: 0 when nothing does.
mode_t KindAt(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace

bool FileExtend::WriteAtomically(const fs::path& path, std::span<const uint8_t> bytes, std::string* error,
                                 const fs::path& keepPreviousAs) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + "; nothing was saved";
    return false;
  };
  std::error_code ec;
  if (!path.parent_path().empty()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail(path.parent_path().string() + ": cannot create the folder: " + ec.message());
  }
  // Only a regular file is ever replaced: never a folder, a link or a device in its place.
  const mode_t kind = KindAt(path);
  if (kind == S_IFDIR) return fail(path.string() + " is a directory");
  if (kind != 0 && kind != S_IFREG) return fail(path.string() + " is not a regular file");
  // The previous content must be kept; a folder where the backup goes would make that fail
  // after the new file is written, so it is refused before.
  if (!keepPreviousAs.empty() && KindAt(keepPreviousAs) == S_IFDIR)
    return fail(keepPreviousAs.string() + " is a directory, so the previous file cannot be kept there");

  RemoveStaleTemporaries(path);
  fs::path tmp;
  int fd = -1;
  // Only a name that is already taken is worth another try with a new one. Any other error, such
  // as a missing permission, would just repeat, so it ends the loop at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = TemporaryName(path);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(tmp.string() + ": " + std::strerror(errno));
  auto abandon = [&](const std::string& what) {
    // Taken before close and unlink, which may overwrite errno.
    const std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return fail(tmp.string() + ": " + what + why);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon("");
    }
    // write may accept only part of the bytes: if 4096 of 10000 go through, the next call starts
    // at offset 4096 with 5904 left.
    done += static_cast<size_t>(n);
  }
  // Must come before the renames. Otherwise a power cut could leave the final name pointing at
  // content that never reached the disk.
  if (::fsync(fd) != 0) return abandon("fsync: ");
  const int closed = ::close(fd);
  // Marks the descriptor as used up even when close failed, so that abandon does not close the
  // same number again, which might by then belong to another file.
  fd = -1;
  if (closed != 0) return abandon("close: ");
  // The old content becomes the backup before the new one takes its place. Between the two
  // renames only the backup exists, and loading falls back to it. A previous file that another
  // writer moved away meanwhile needs no backup from this one.
  if (!keepPreviousAs.empty() && ::rename(path.c_str(), keepPreviousAs.c_str()) != 0 && errno != ENOENT) {
    const std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    return fail("the previous file cannot be kept as " + keepPreviousAs.string() + ": " + why);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    return fail(path.string() + ": " + why);
  }
  std::string why;
  // Only a warning, since the new file is already in place and reporting a failure would tell the
  // caller that nothing was saved.
  if (!SyncFolder(path.parent_path(), &why)) Log::Warning("[SaveData] the folder may not keep the new file: " + why);
  engine::NoteAtomicWriteCompleted();
  return true;
}

bool FileExtend::SaveDataTo(const fs::path& path, const GameData& data, std::string* error) {
  // The record is encoded completely in memory first, so an exception while encoding leaves the
  // files on disk as they were.
  const GameDataFormat::Bytes bytes = GameDataFormat::Write(data);
  fs::path bak = path;
  // Appends to the name without a separator: "GameData.gd" becomes "GameData.gd.bak", the name
  // LoadData looks for.
  bak += ".bak";
  return WriteAtomically(path, bytes, error, bak);
}

bool FileExtend::SaveData(std::string_view fileName, const GameData& data) {
  const fs::path path = FileNameToPath(std::string(fileName) + ".gd");
  try {
    std::error_code ec;
    // Asked before the save, because afterwards the file is there in either case. It only chooses
    // the wording of the log line.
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
  // Reads and decodes one candidate. A failure at either step logs it and sets the file aside, so
  // the caller only has to go on to the next candidate.
  auto tryLoad = [&](const fs::path& file) -> std::optional<GameData> {
    std::string bytes, error;
    std::optional<GameData> data;
    if (ReadSaveFile(file, bytes, &error)) {
      data = GameDataFormat::Read(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &error);
      if (!data) error = file.string() + ": " + error;
    }
    if (!data) {
      Log::Error("[LoadData]: Exception: " + name + " " + error);
      // Also protects the backup. With the damaged main file gone, the next save finds nothing to
      // move to ".bak" (ENOENT) and the good backup stays, instead of being replaced by damaged
      // content.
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
    // The state a save leaves when it is cut off between its two renames: the old content is
    // already the backup and the new one has no final name yet.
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
  // A file that is not there counts as deleted and logs nothing, so Reset can run when no save or
  // backup exists.
  if (fs::exists(path, ec)) {
    fs::remove(path, ec);
    if (ec) Log::Error("[WWWWHeper] + Delete: " + ec.message());
  }
}

// Reports through `status`, which may be empty: Success, NotFound when WriteAtomically returns
// false, Fail when an exception is caught. No backup is named, so the old content is replaced for
// good.
void FileExtend::Save(const std::function<void(FileStatus)>& status, const fs::path& path,
                      std::span<const uint8_t> fileBytes) {
  std::string shown = path.string();
  // Changes only the text for the log; the write uses `path` as given.
  std::replace(shown.begin(), shown.end(), '/', '\\');
  try {
    std::error_code ec;
    // The error code can be ignored here because WriteAtomically tries the same again and reports
    // the failure.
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
  // The temporary vector lives until the end of the whole condition, so the span made from it
  // stays valid throughout the write.
  if (!WriteAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), &error))
    throw std::runtime_error("SaveItemJson: " + error);
  Log::Info("File created: " + path.string());
}

std::string FileExtend::HideUrl(std::string_view url) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    // Empty pieces count as well: "a//b" splits into "a", "" and "b" and comes back whole,
    // "a/b/c/d" gives "b/c/d", and "a/b" gives "".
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
      // Progress is compared with the last different value, starting from 0, so a server that
      // never sends a byte runs into the limit too. At 60 frames per second, 5 s is about 300
      // frames without change, and one step forward starts the count again.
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
    Log::Error("[FileHelper] DOLoadTexture: " + url + " " + request.error());
    if (result) result(nullptr, FileStatus::Fail);
    co_return;
  }
  std::string why;
  // A request can succeed and still carry something else, such as an error page, so decoding
  // decides whether there is a texture.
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
  // Capturing by reference works because `texture` and `status` live in this coroutine's frame,
  // which stays suspended here until the inner routine ends.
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
      // The query has to go before the extension: "face.png?v=1.2" becomes "face.png" and then
      // "face", whereas cutting at the last dot first would leave "face.png?v=1". A name without a
      // dot is kept whole, since rfind then returns npos.
      name = name.substr(0, name.find_first_of("?#"));
      name = name.substr(0, name.rfind('.'));
      sprite = engine::Sprite::FromImage(std::move(texture), name, 100, {0, 0});
    } catch (const std::exception& e) {
      Log::Error(std::string("DoLoadSprite: ") + e.what());
      sprite = nullptr;
    }
  }
  // Reached on every outcome that runs to the end; after a failed download, decode or sprite
  // creation the pointer is null.
  if (result) result(std::move(sprite));
}

// --- Network ---

bool FileExtend::IsConnected() {
  FileExtendState& s = State();
  s.network = engine::Network::Reachability();
  s.isConnected =
      s.network == engine::NetworkReachability::ViaCarrier || s.network == engine::NetworkReachability::ViaLocalArea;
  return s.isConnected;
}

std::string FileExtend::NetworkType() {
  // Called for its side effect: it refreshes State().network, which the switch reads. Without it
  // the answer would date from an earlier check, or be the initial NotReachable.
  IsConnected();
  switch (State().network) {
    case engine::NetworkReachability::ViaCarrier: return "Mobile";
    case engine::NetworkReachability::ViaLocalArea: return "Wifi";
    default: return "Unknow";
  }
}

}  // namespace lumora
