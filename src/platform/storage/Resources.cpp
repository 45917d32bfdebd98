/*
 * Turns extensionless paths such as "Sounds/Button" into shared assets read from files under the
 * assets directory. A process-wide table, behind its own mutex, holds the loaders by asset type
 * and extension, and a type must have one before a load can succeed. A synchronous load normalizes
 * the path, looks in cache_, finds the file, reads it and runs its loader through Decode. An
 * asynchronous load finds and reads on the worker thread, then decodes and caches in a function
 * posted to mainThread(). cache_ is used without a lock, so the code that touches it must stay on
 * one thread.
 */
#include "platform/storage/Resources.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/JsonAsset.h"
#include "platform/storage/TextAsset.h"

namespace engine {
namespace fs = std::filesystem;

namespace detail {

// One thread that reads files for asynchronous loads, in the order asked.
class ResourceWorker {
 public:
  ResourceWorker() { thread_ = std::thread([this] { Run(); }); }
  // Lets the job in progress finish and drops those still queued. A dropped task breaks its
  // promise, so get() on its future throws instead of waiting forever.
  ~ResourceWorker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  ResourceWorker(const ResourceWorker&) = delete;
  ResourceWorker& operator=(const ResourceWorker&) = delete;

  // std::function needs a copyable target and a packaged_task only moves, hence the shared_ptr
  // around it. The shared_future is copyable for the same reason: callers capture it in functions
  // they post. What the job throws is stored in the future, so it cannot end the worker thread.
  template <class R>
  std::shared_future<R> Submit(std::function<R()> job) {
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
    std::shared_future<R> result = task->get_future().share();
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back([task] { (*task)(); });
    }
    wake_.notify_one();
    return result;
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        // Checked before the queue, so stopping wins over jobs that still wait.
        if (stop_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Runs after the lock is released, so Submit does not block for the length of a file read.
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace detail

namespace {

// A short type name for messages: "engine::TextAsset" becomes "TextAsset". __cxa_demangle returns
// memory from malloc, which is why the deleter is std::free. When demangling fails, the raw type
// name is used.
std::string TypeLabel(std::type_index type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  if (const size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char holds for bytes above 127
  // where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// --- Loader table (process-wide) ---
struct TypeLoaders {
  std::vector<std::pair<std::string, detail::AnyLoader>> byExtension;  // priority order
};

struct LoaderTable {
  std::mutex mutex;
  std::unordered_map<std::type_index, TypeLoaders> types;
};

LoaderTable& Table() {
  static LoaderTable table;
  return table;
}

// Extensions in priority order, copied under the lock so that the worker thread can use them while
// registrations go on. An empty list means no loader is registered for the type.
std::vector<std::string> ExtensionsOf(std::type_index type) {
  LoaderTable& t = Table();
  std::lock_guard lock(t.mutex);
  std::vector<std::string> out;
  if (auto found = t.types.find(type); found != t.types.end())
    for (const auto& [ext, loader] : found->second.byExtension) out.push_back(ext);
  return out;
}

// Returns a copy of the loader so that it runs with the mutex released; a loader that itself looks
// up or registers loaders would otherwise deadlock. The result is empty when nothing matches.
detail::AnyLoader LoaderOf(std::type_index type, const std::string& ext) {
  LoaderTable& t = Table();
  std::lock_guard lock(t.mutex);
  if (auto found = t.types.find(type); found != t.types.end())
    for (const auto& [e, loader] : found->second.byExtension)
      if (e == ext) return loader;
  return {};
}

// --- Files on disk (pure: safe on the worker thread) ---
int ExtensionRank(const fs::path& file, const std::vector<std::string>& exts) {
  // Lowercased to match the table, whose extensions RegisterErased lowercases: "Button.TXT" ranks
  // as ".txt". The lower the rank, the more preferred the extension.
  const std::string ext = Lower(file.extension().string());
  for (size_t i = 0; i < exts.size(); ++i)
    if (exts[i] == ext) return static_cast<int>(i);
  return -1;
}

bool IsFile(const fs::directory_entry& entry) {
  std::error_code ec;
  // With an error_code, a file that cannot be examined counts as no file instead of throwing.
  return entry.is_regular_file(ec);
}

// The file for resource path `path` ("Sounds/Button"), preferring extensions listed first.
std::optional<fs::path> FindFile(const fs::path& root, const std::string& path, const std::vector<std::string>& exts) {
  if (path.empty()) return std::nullopt;
  // "Sounds/Button" splits into the directory root/Sounds and the stem "Button". Only '/' is
  // looked for, because NormalizePath has already turned backslashes into it.
  const size_t slash = path.rfind('/');
  const fs::path dir = slash == std::string::npos ? root : root / path.substr(0, slash);
  const std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  std::optional<fs::path> best;
  int bestRank = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // The stem is compared with its case and without the last extension, so "Button" matches
    // Button.txt but "Button.txt" does not.
    if (!IsFile(*it) || it->path().stem().string() != stem) continue;
    const int rank = ExtensionRank(it->path(), exts);
    // Directory order is unspecified, so the rank decides. For TextAsset, Button.txt (rank 0)
    // beats Button.json (rank 1) whichever comes first.
    if (rank >= 0 && (!best || rank < bestRank)) {
      best = it->path();
      bestRank = rank;
    }
  }
  return best;
}

struct FolderEntry {
  std::string path;  // resource path without extension
  fs::path file;
};

// Every file below `folder` a loader reads, sorted by path below the folder; nullopt when the
// folder does not exist.
std::optional<std::vector<FolderEntry>> ListFolder(const fs::path& root, const std::string& folder,
                                                   const std::vector<std::string>& exts) {
  const fs::path dir = folder.empty() ? root : root / folder;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  struct Candidate {
    std::string sortKey;  // below the folder, with extension
    std::string path;
    int rank;
    fs::path file;
  };
  std::vector<Candidate> all;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!IsFile(*it)) continue;
    const int rank = ExtensionRank(it->path(), exts);
    if (rank < 0) continue;
    const fs::path rel = it->path().lexically_relative(dir);
    // Builds the same path LoadOne would be given, so both share cache entries: sub/x.txt below
    // folder "Sounds" becomes "Sounds/sub/x".
    std::string noExt = rel.parent_path().empty() ? rel.stem().string()
                                                  : (rel.parent_path() / rel.stem()).generic_string();
    all.push_back({rel.generic_string(), folder.empty() ? noExt : folder + "/" + noExt, rank, it->path()});
  }
  // Makes the result independent of the order in which the file system lists entries.
  std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.sortKey < b.sortKey; });
  std::unordered_map<std::string, size_t> best;  // resource path -> index into all
  for (size_t i = 0; i < all.size(); ++i) {
    auto [it, added] = best.emplace(all[i].path, i);
    // Files that differ only in extension share one resource path, and the best rank keeps it. For
    // TextAsset, x.json sorts first and takes the entry with rank 1, then x.txt replaces it with
    // rank 0. On equal ranks the earlier one in sort order stays.
    if (!added && all[i].rank < all[it->second].rank) it->second = i;
  }
  std::vector<FolderEntry> out;
  // Walks the sorted list again, not the unordered map, to keep the order while leaving out the
  // files that lost their path.
  for (size_t i = 0; i < all.size(); ++i)
    if (best[all[i].path] == i) out.push_back({all[i].path, all[i].file});
  return out;
}

struct FileRead {
  AssetFile asset;
  std::string error;  // reading failed when not empty
};

FileRead ReadOne(const fs::path& file, std::string path) {
  FileRead read;
  read.asset.file = file;
  read.asset.path = std::move(path);
  // Decode takes an empty error for a successful read, so a failure without a message must be
  // given one.
  if (!ReadFileBytes(file, read.asset.bytes, read.error) && read.error.empty()) read.error = file.string() + ": cannot read";
  return read;
}

// Carries a finished read from the worker to the posted function; `found` tells a missing folder
// from one with no readable files.
struct ReadSet {
  bool found = false;  // the file, or the folder, exists
  std::vector<FileRead> files;
};

// Runs the loader for one read file. nullptr and `error` ("<file>: <reason>") on failure.
std::shared_ptr<Asset> Decode(std::type_index type, const FileRead& read, std::string& error) {
  if (!read.error.empty()) {
    error = read.error;
    return nullptr;
  }
  const detail::AnyLoader loader = LoaderOf(type, Lower(read.asset.file.extension().string()));
  std::string reason;
  std::shared_ptr<Asset> asset;
  try {
    // With no loader for the extension, asset stays null and the failure is reported below as
    // "made nothing".
    if (loader) asset = loader(read.asset, reason);
  } catch (const std::exception& e) {
    asset = nullptr;
    reason = e.what();
  }
  if (!asset) {
    error = read.asset.file.string() + ": " + (reason.empty() ? "the " + TypeLabel(type) + " loader made nothing" : reason);
    return nullptr;
  }
  // Set after the loader has run, so these values replace whatever name and path it gave the
  // asset.
  asset->name = read.asset.file.stem().string();
  asset->path = read.asset.path;
  return asset;
}

// Calls the completion and logs a std::exception it throws, so that it does not escape into the
// code running the posted functions.
template <class Fn, class... Args>
void Deliver(const std::string& path, const Fn& done, Args&&... args) {
  try {
    done(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    Log::Error("[Resources] completion of '" + path + "' failed: " + e.what());
  }
}

void ReportNoLoader(std::type_index type, std::string_view path) {
  Log::Error("[Resources] no loader is registered for " + TypeLabel(type) + " (asked for '" + std::string(path) + "')");
}

// The files of `folder` that a loader of `type` reads, as LoadAll takes them.
std::optional<std::vector<FolderEntry>> ListFor(const fs::path& root, std::type_index type, std::string_view folder) {
  const std::vector<std::string> exts = ExtensionsOf(type);
  if (exts.empty()) {
    ReportNoLoader(type, folder);
    return std::nullopt;
  }
  const std::optional<std::string> norm = Resources::NormalizePath(folder);
  if (!norm) return std::nullopt;
  return ListFolder(root, *norm, exts);
}

}  // namespace

// --- Resources ---

Resources::Resources(Engine& engine) : engine_(engine), root_(engine.config().assetsDir) {
  // The built-in types. Text files are text assets whatever they hold; JSON is also a document.
  static std::once_flag builtIns;
  // The loader table outlives any one Resources, so the built-in types are entered once per
  // process.
  std::call_once(builtIns, [] {
    RegisterLoader<JsonAsset>({".json"}, &JsonAsset::FromFile);
    RegisterLoader<TextAsset>({".txt", ".json", ".csv", ".xml", ".md"}, &TextAsset::FromFile);
  });
}

// Defined here, where ResourceWorker is a complete type, as destroying worker_ requires. That
// destruction joins the thread and so waits for a read in progress.
Resources::~Resources() = default;

Resources& Resources::Get() { return Engine::Get().Service<Resources>(); }

detail::ResourceWorker& Resources::Worker() {
  // The thread starts with the first asynchronous load that needs a file. There is no lock here,
  // so two threads must not make that first call together.
  if (!worker_) worker_ = std::make_unique<detail::ResourceWorker>();
  return *worker_;
}

void Resources::RegisterErased(std::type_index type, std::vector<std::string> extensions, detail::AnyLoader loader) {
  LoaderTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto& list = t.types[type].byExtension;
  // "PNG" and ".png" both become ".png". New extensions go to the end of the list and so rank
  // below earlier ones; registering an extension again replaces its loader but keeps its rank.
  for (std::string ext : extensions) {
    ext = Lower(std::move(ext));
    if (!ext.empty() && ext.front() != '.') ext.insert(ext.begin(), '.');
    auto same = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == ext; });
    if (same != list.end()) same->second = loader;
    else list.emplace_back(ext, loader);
  }
}

bool Resources::HasLoaderFor(std::type_index type) { return !ExtensionsOf(type).empty(); }

// Gives one spelling per resource, since the result is part of the cache key: "Sounds//./Button/"
// and "Sounds\Button" both become "Sounds/Button". An empty path stays empty, which means the root
// for a folder and nothing for a single file.
std::optional<std::string> Resources::NormalizePath(std::string_view path) {
  std::string out;
  size_t i = 0;
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return std::nullopt;
  // The last part ends at path.size(), and i = j + 1 then passes it and ends the loop. For "a/b",
  // i goes 0, 2, 4.
  while (i <= path.size()) {
    size_t j = path.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = path.size();
    const std::string_view part = path.substr(i, j - i);
    // Refused rather than resolved, so even "a/../b" gives nullopt.
    if (part == "..") return std::nullopt;
    if (part.find(':') != std::string_view::npos) return std::nullopt;  // drive letters, URLs
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    i = j + 1;
  }
  return out;
}

// A null result with an empty `error` means a missing file, a refused path or no loader; text in
// `error` means the file was found but could not be read or decoded. Without `error`, that reason
// is logged. Failures are not cached, so the next call tries the disk again.
std::shared_ptr<Asset> Resources::LoadOne(std::type_index type, std::string_view path, std::string* error) {
  if (error) error->clear();
  const std::vector<std::string> exts = ExtensionsOf(type);
  if (exts.empty()) {
    ReportNoLoader(type, path);
    return nullptr;
  }
  const std::optional<std::string> norm = NormalizePath(path);
  if (!norm) return nullptr;
  // The type is part of the key because one file can serve several: a .json file may be cached
  // both as a JsonAsset and as a TextAsset.
  const Key key{type, *norm};
  if (auto hit = cache_.find(key); hit != cache_.end()) return hit->second;
  const std::optional<fs::path> file = FindFile(root_, *norm, exts);
  if (!file) return nullptr;
  std::string why;
  std::shared_ptr<Asset> asset = Decode(type, ReadOne(*file, *norm), why);
  if (!asset) {
    if (error) *error = why;
    else Log::Error("[Resources] " + why);
    return nullptr;
  }
  cache_[key] = asset;
  return asset;
}

std::optional<std::vector<std::shared_ptr<Asset>>> Resources::LoadFolder(std::type_index type,
                                                                          std::string_view folder) {
  const auto entries = ListFor(root_, type, folder);
  if (!entries) return std::nullopt;
  std::vector<std::shared_ptr<Asset>> out;
  out.reserve(entries->size());
  for (const FolderEntry& e : *entries) {
    const Key key{type, e.path};
    if (auto hit = cache_.find(key); hit != cache_.end()) {
      out.push_back(hit->second);
      continue;
    }
    std::string why;
    if (auto asset = Decode(type, ReadOne(e.file, e.path), why)) {
      cache_[key] = asset;
      out.push_back(std::move(asset));
    } else {
      // A broken file is logged and left out, so the result can be shorter than what ListPaths
      // gives for the same folder.
      Log::Error("[Resources] " + why);
    }
  }
  return out;
}

std::optional<std::vector<std::string>> Resources::ListPaths(std::type_index type, std::string_view folder) {
  const auto entries = ListFor(root_, type, folder);
  if (!entries) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(entries->size());
  for (const FolderEntry& e : *entries) out.push_back(e.path);
  return out;
}

void Resources::StartOne(std::type_index type, std::string_view path, bool logBroken, OneDone done) {
  const std::string asked(path);
  const std::vector<std::string> exts = ExtensionsOf(type);
  if (exts.empty()) ReportNoLoader(type, path);
  const std::optional<std::string> norm = NormalizePath(path);
  if (exts.empty() || !norm) {
    const LoadStatus status = exts.empty() ? LoadStatus::Failed : LoadStatus::NotFound;
    std::string why = exts.empty() ? "no loader is registered for " + TypeLabel(type) : std::string();
    // Early outcomes are posted too, so `done` is reached the same way whether or not a file is
    // read. `asked` is a copy because the caller's string_view may be gone by then.
    engine_.mainThread().Post([asked, done, status, why] { Deliver(asked, done, nullptr, status, why); });
    return;
  }
  const Key key{type, *norm};
  if (auto hit = cache_.find(key); hit != cache_.end()) {
    engine_.mainThread().Post([asked, done, asset = hit->second] { Deliver(asked, done, asset, LoadStatus::Success, ""); });
    return;
  }
  // Captures copies and not `this`, so the worker touches neither cache_ nor any other member.
  std::shared_future<ReadSet> reading = Worker().Submit<ReadSet>([root = root_, p = *norm, exts] {
    ReadSet set;
    if (auto file = FindFile(root, p, exts)) {
      set.found = true;
      set.files.push_back(ReadOne(*file, p));
    }
    return set;
  });
  engine_.mainThread().Post([this, asked, key, logBroken, done, reading] {
    // Another load of the same path may have finished since the first check. Taking its asset
    // keeps one shared instance per key, and the bytes read here are dropped.
    if (auto hit = cache_.find(key); hit != cache_.end()) {
      Deliver(asked, done, hit->second, LoadStatus::Success, "");
      return;
    }
    ReadSet set;
    try {
      // Waits if the worker has not finished yet, and rethrows what the job threw.
      set = reading.get();
    } catch (const std::exception& e) {
      Deliver(asked, done, nullptr, LoadStatus::Failed, std::string("reading failed: ") + e.what());
      return;
    }
    if (!set.found) {
      Deliver(asked, done, nullptr, LoadStatus::NotFound, "");
      return;
    }
    std::string why;
    std::shared_ptr<Asset> asset = Decode(key.type, set.files.front(), why);
    if (!asset) {
      // logBroken decides only about the log; `done` receives the reason either way.
      if (logBroken) Log::Error("[Resources] " + why);
      Deliver(asked, done, nullptr, LoadStatus::Failed, why);
      return;
    }
    cache_[key] = asset;
    Deliver(asked, done, asset, LoadStatus::Success, "");
  });
}

void Resources::StartFolder(std::type_index type, std::string_view folder, AllDone done) {
  const std::string asked(folder);
  const std::vector<std::string> exts = ExtensionsOf(type);
  if (exts.empty()) ReportNoLoader(type, folder);
  const std::optional<std::string> norm = NormalizePath(folder);
  if (exts.empty() || !norm) {
    const LoadStatus status = exts.empty() ? LoadStatus::Failed : LoadStatus::NotFound;
    engine_.mainThread().Post([asked, done, status] { Deliver(asked, done, std::vector<std::shared_ptr<Asset>>{}, status); });
    return;
  }
  std::shared_future<ReadSet> reading = Worker().Submit<ReadSet>([root = root_, p = *norm, exts] {
    ReadSet set;
    if (auto entries = ListFolder(root, p, exts)) {
      set.found = true;
      // Reads files that are already cached as well, since the worker cannot look in cache_; their
      // bytes are discarded later.
      for (const FolderEntry& e : *entries) set.files.push_back(ReadOne(e.file, e.path));
    }
    return set;
  });
  engine_.mainThread().Post([this, asked, type, done, reading] {
    ReadSet set;
    try {
      set = reading.get();
    } catch (const std::exception& e) {
      Log::Error("[Resources] reading '" + asked + "' failed: " + e.what());
      Deliver(asked, done, std::vector<std::shared_ptr<Asset>>{}, LoadStatus::Failed);
      return;
    }
    std::vector<std::shared_ptr<Asset>> out;
    for (const FileRead& read : set.files) {
      const Key key{type, read.asset.path};
      if (auto hit = cache_.find(key); hit != cache_.end()) {
        out.push_back(hit->second);
        continue;
      }
      std::string why;
      if (auto asset = Decode(type, read, why)) {
        cache_[key] = asset;
        out.push_back(std::move(asset));
      } else {
        Log::Error("[Resources] " + why);
      }
    }
    // Success means the folder exists, even when some or all of its files failed to decode; those
    // are only logged.
    Deliver(asked, done, std::move(out), set.found ? LoadStatus::Success : LoadStatus::NotFound);
  });
}

// Drops only the cache's reference: holders keep their asset, and the next load reads the file
// again, giving a separate instance.
void Resources::Forget(std::type_index type, std::string_view path) {
  if (const auto norm = NormalizePath(path)) cache_.erase(Key{type, *norm});
}

size_t Resources::UnloadUnused() {
  auto& cache = Get().cache_;
  size_t dropped = 0;
  for (auto it = cache.begin(); it != cache.end();) {
    // A count of 1 is the cache's own reference. An asset held by another cached asset is kept; if
    // its holder is erased later in this pass, it goes only at the next call.
    if (it->second.use_count() == 1) {
      it = cache.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

}  // namespace engine
