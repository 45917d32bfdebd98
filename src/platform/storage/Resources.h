#pragma once
// The resource folders: assets below the engine's assets folder (EngineConfig::assetsDir),
// looked up by path without extension, one asset or a whole folder, at once or on a later
// frame.
//
//   auto click = Resources::Load<AudioClip>("Sounds/Button");          // nullptr when absent
//   auto clips = Resources::LoadAll<AudioClip>("Sounds");              // nullopt: no such folder
//   Resources::LoadAsync<JsonAsset>("Configs/Tuning", [](const AsyncLoad<JsonAsset>& done) {
//     if (done.status() == LoadStatus::Success) Use(*done.result());
//   });
//
// Asset types plug in with a loader per file extension, registered once for the process:
//
//   Resources::RegisterLoader<AudioClip>({".wav"},
//       [](const AssetFile& file, std::string& error) -> std::shared_ptr<AudioClip> {
//         return DecodeWav(file.bytes, error);   // nullptr + error text on a broken file
//       });
//
// Rules:
// - Paths use "/" and no extension; "Sounds//GamePlay/" means "Sounds/GamePlay". Paths that
//   leave the assets folder ("..", absolute) find nothing.
// - Load<T> asks only the loaders registered for T. Among files with the same name it takes
//   the extension registered first. Loaded assets are cached by (type, path): a second Load
//   returns the same object until Unload / UnloadUnused.
// - Absent: nullptr and nothing logged (callers log their own texts). A file that is there but
//   cannot be read or decoded logs one error naming the file and the reason, unless the caller
//   passes `error`, which then receives the reason instead. A type without any loader logs an
//   error (a missing registration is a bug, never silently "absent").
// - LoadAll<T>(folder) takes every file of the folder and its subfolders that a loader of T
//   reads, sorted by path below the folder (byte order, extension included); files of the same
//   path with two extensions count once (as Load would pick). Broken files are logged and left
//   out.
// - Async loads read files on a worker thread; decoding, caching and the callback happen on
//   the main thread at the start of the next frame (through Engine::mainThread()), always a
//   later frame than the request. The callback runs after the handle reads as done.
// Loaders and every call here are for the main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/storage/Asset.h"
#include "platform/storage/AsyncResult.h"

namespace engine {

namespace detail {
class ResourceWorker;
using AnyLoader = std::function<std::shared_ptr<Asset>(const AssetFile&, std::string&)>;
}  // namespace detail

class Resources : public Subsystem {
 public:
  template <class T>
  using Loader = std::function<std::shared_ptr<T>(const AssetFile& file, std::string& error)>;

  explicit Resources(Engine& engine);
  ~Resources() override;
  // The resource folders of the running engine.
  static Resources& Get();

  // --- Asset types (process-wide) ---
  // `extensions` like ".wav" (case does not matter). Registering a (type, extension) pair again
  // replaces its loader; the order of first registration sets the lookup priority.
  template <class T>
  static void RegisterLoader(std::vector<std::string> extensions, Loader<T> loader);
  template <class T>
  static bool HasLoader() { return HasLoaderFor(typeid(T)); }

  // --- Synchronous ---
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path, std::string* error = nullptr);
  template <class T>
  static std::optional<std::vector<std::shared_ptr<T>>> LoadAll(std::string_view folder);
  // The paths LoadAll<T>(folder) would load, in its order, without reading a file (so a
  // catalogue can load each one when it is first asked for); nullopt: no such folder.
  template <class T>
  static std::optional<std::vector<std::string>> List(std::string_view folder) {
    return Get().ListPaths(typeid(T), folder);
  }

  // --- Asynchronous (see the rules above) ---
  template <class T>
  static AsyncLoad<T> LoadAsync(std::string_view path, std::function<void(const AsyncLoad<T>&)> done = {});
  // NotFound when the folder does not exist; Success with an empty list for an empty folder.
  template <class T>
  static AsyncLoadAll<T> LoadAllAsync(std::string_view folder,
                                      std::function<void(const AsyncLoadAll<T>&)> done = {});

  // --- Cache ---
  // Forgets the cached asset (holders keep theirs; the next Load reads the file again).
  template <class T>
  static void Unload(std::string_view path) { Get().Forget(typeid(T), path); }
  // Forgets every cached asset nobody else holds; returns how many.
  static size_t UnloadUnused();
  size_t cachedCount() const { return cache_.size(); }

  // --- Paths ---
  const std::filesystem::path& root() const { return root_; }
  // "Sounds//GamePlay/" -> "Sounds/GamePlay" ("" is the assets folder itself); nullopt for a
  // path with ".." or a leading drive or root.
  static std::optional<std::string> NormalizePath(std::string_view path);

 private:
  friend class Addressables;
  struct Key {
    std::type_index type;
    std::string path;
    bool operator<(const Key& o) const { return std::tie(type, path) < std::tie(o.type, o.path); }
  };
  using OneDone = std::function<void(std::shared_ptr<Asset>, LoadStatus, std::string)>;
  using AllDone = std::function<void(std::vector<std::shared_ptr<Asset>>, LoadStatus)>;

  static void RegisterErased(std::type_index type, std::vector<std::string> extensions, detail::AnyLoader loader);
  static bool HasLoaderFor(std::type_index type);
  std::shared_ptr<Asset> LoadOne(std::type_index type, std::string_view path, std::string* error);
  std::optional<std::vector<std::shared_ptr<Asset>>> LoadFolder(std::type_index type, std::string_view folder);
  std::optional<std::vector<std::string>> ListPaths(std::type_index type, std::string_view folder);
  void StartOne(std::type_index type, std::string_view path, bool logBroken, OneDone done);
  void StartFolder(std::type_index type, std::string_view folder, AllDone done);
  void Forget(std::type_index type, std::string_view path);
  detail::ResourceWorker& Worker();

  Engine& engine_;
  std::filesystem::path root_;
  std::map<Key, std::shared_ptr<Asset>> cache_;
  std::unique_ptr<detail::ResourceWorker> worker_;
};

// --- Template definitions ---

template <class T>
void Resources::RegisterLoader(std::vector<std::string> extensions, Loader<T> loader) {
  static_assert(std::is_base_of_v<Asset, T>, "resource types derive from engine::Asset");
  RegisterErased(typeid(T), std::move(extensions),
                 [l = std::move(loader)](const AssetFile& file, std::string& error) -> std::shared_ptr<Asset> {
                   return l ? l(file, error) : nullptr;
                 });
}

template <class T>
std::shared_ptr<T> Resources::Load(std::string_view path, std::string* error) {
  static_assert(std::is_base_of_v<Asset, T>, "resource types derive from engine::Asset");
  return std::static_pointer_cast<T>(Get().LoadOne(typeid(T), path, error));
}

template <class T>
std::optional<std::vector<std::shared_ptr<T>>> Resources::LoadAll(std::string_view folder) {
  static_assert(std::is_base_of_v<Asset, T>, "resource types derive from engine::Asset");
  auto found = Get().LoadFolder(typeid(T), folder);
  if (!found) return std::nullopt;
  std::vector<std::shared_ptr<T>> out;
  out.reserve(found->size());
  for (auto& a : *found) out.push_back(std::static_pointer_cast<T>(std::move(a)));
  return out;
}

template <class T>
AsyncLoad<T> Resources::LoadAsync(std::string_view path, std::function<void(const AsyncLoad<T>&)> done) {
  static_assert(std::is_base_of_v<Asset, T>, "resource types derive from engine::Asset");
  auto state = std::make_shared<detail::AsyncState<std::shared_ptr<T>>>();
  state->key = std::string(path);
  AsyncLoad<T> handle(state);
  Get().StartOne(typeid(T), path, true,
                 [handle, done = std::move(done)](std::shared_ptr<Asset> asset, LoadStatus status, std::string error) {
                   handle.state_->result = std::static_pointer_cast<T>(std::move(asset));
                   handle.state_->error = std::move(error);
                   handle.state_->status = status;
                   if (done) done(handle);
                 });
  return handle;
}

template <class T>
AsyncLoadAll<T> Resources::LoadAllAsync(std::string_view folder, std::function<void(const AsyncLoadAll<T>&)> done) {
  static_assert(std::is_base_of_v<Asset, T>, "resource types derive from engine::Asset");
  auto state = std::make_shared<detail::AsyncState<std::vector<std::shared_ptr<T>>>>();
  state->key = std::string(folder);
  AsyncLoadAll<T> handle(state);
  Get().StartFolder(typeid(T), folder,
                    [handle, done = std::move(done)](std::vector<std::shared_ptr<Asset>> assets, LoadStatus status) {
                      auto& out = handle.state_->result;
                      out.reserve(assets.size());
                      for (auto& a : assets) out.push_back(std::static_pointer_cast<T>(std::move(a)));
                      handle.state_->status = status;
                      if (done) done(handle);
                    });
  return handle;
}

}  // namespace engine
