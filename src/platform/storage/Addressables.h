#pragma once
// Addressable assets: templates (and other assets) loaded asynchronously by key, shared while
// held, released when done, and a handler the game sets for failed operations.
//
//   Addressables& addr = Addressables::Get();
//   addr.SetFailureHandler([](const AddressableFailure& f) {
//     if (f.kind != AddressableFailure::Kind::InvalidKey) Log::Info(f.message);
//   });
//   AsyncLoad<Prefab> level = addr.LoadAssetAsync<Prefab>("Level_3", [](const AsyncLoad<Prefab>& done) {
//     if (done.result()) done.result()->Instantiate(parent);
//   });
//   ...
//   addr.Release(level);   // level.result() reads empty from now on
//
// - A key resolves through the catalogue "addressables.json" in the assets folder
//   ({"Level_3": "levels/Level_3", ...}) when it lists the key, else to "levels/<key>"; the
//   resource path is then loaded with Resources (any type with a loader).
// - Loads complete on a later frame, on the main thread. A failure calls the failure handler
//   first, then the completion callback with an empty result: Kind::InvalidKey when nothing
//   exists for the key, Kind::LoadFailed when the file is there but does not load. Without a
//   handler the failure's message is logged as an error.
// - Loads of one key share one asset. Each successful load holds one reference; Release drops
//   it and empties that handle; when the last reference goes, the asset leaves the Resources
//   cache (holders of the shared_ptr keep theirs). Releasing a pending load cancels its
//   callback. Releasing twice, or an empty handle, does nothing.
// Main thread only. One per engine.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/storage/Resources.h"

namespace engine {

struct AddressableFailure {
  enum class Kind { InvalidKey, LoadFailed };
  Kind kind;
  std::string key;
  std::string message;  // one line naming the key and what went wrong
};

class Addressables : public Subsystem {
 public:
  static constexpr const char* kCatalogFile = "addressables.json";
  using FailureHandler = std::function<void(const AddressableFailure&)>;

  explicit Addressables(Engine& engine);
  // The addressable assets of the running engine.
  static Addressables& Get();

  template <class T>
  AsyncLoad<T> LoadAssetAsync(std::string_view key, std::function<void(const AsyncLoad<T>&)> done = {});
  template <class T>
  void Release(const AsyncLoad<T>& handle);

  // nullptr restores the default (log the message as an error).
  void SetFailureHandler(FailureHandler handler) { failureHandler_ = std::move(handler); }

  // The resource path a key loads from ("levels/Level_3"); empty for an empty key.
  std::string ResolveKey(std::string_view key);
  // References held on the asset of `key` (0 when none or unloaded).
  int ReferenceCount(std::string_view key) const;

 private:
  struct Held {
    std::type_index type;
    std::string path;
    int count = 0;
  };
  void Fail(AddressableFailure failure);
  void AddReference(std::type_index type, const std::string& key, const std::string& path);
  void DropReference(std::type_index type, const std::string& key, const std::string& path);
  void ForgetIfUnheld(std::type_index type, const std::string& key, const std::string& path);
  void LoadCatalog();

  Engine& engine_;
  FailureHandler failureHandler_;
  std::optional<std::map<std::string, std::string, std::less<>>> catalog_;
  std::map<std::pair<std::type_index, std::string>, Held> held_;  // by (type, key)
};

// --- Template definitions ---

template <class T>
AsyncLoad<T> Addressables::LoadAssetAsync(std::string_view keyText, std::function<void(const AsyncLoad<T>&)> done) {
  auto state = std::make_shared<detail::AsyncState<std::shared_ptr<T>>>();
  state->key = std::string(keyText);
  AsyncLoad<T> handle(state);
  const std::string key(keyText);
  const std::string path = ResolveKey(key);
  auto finish = [this, handle, key, path, done = std::move(done)](std::shared_ptr<Asset> asset, LoadStatus status,
                                                                  std::string error) {
    auto& s = *handle.state_;
    s.status = status;
    if (status == LoadStatus::Success) {
      if (s.released) {
        ForgetIfUnheld(typeid(T), key, path);  // released while loading: nobody wants it
        return;
      }
      s.result = std::static_pointer_cast<T>(std::move(asset));
      AddReference(typeid(T), key, path);
    } else {
      s.error = status == LoadStatus::NotFound
                    ? "[Addressables] no asset for key '" + key + "' (looked for '" + path + "')"
                    : "[Addressables] key '" + key + "' failed to load: " + error;
      Fail({status == LoadStatus::NotFound ? AddressableFailure::Kind::InvalidKey : AddressableFailure::Kind::LoadFailed,
            key, s.error});
      if (s.released) return;
    }
    if (done) done(handle);
  };
  if (path.empty()) {
    engine_.mainThread().Post([finish] { finish(nullptr, LoadStatus::NotFound, ""); });
  } else {
    Resources::Get().StartOne(typeid(T), path, false, std::move(finish));
  }
  return handle;
}

template <class T>
void Addressables::Release(const AsyncLoad<T>& handle) {
  if (!handle.state_ || handle.state_->released) return;
  auto& s = *handle.state_;
  s.released = true;
  if (s.status == LoadStatus::Success && s.result) {
    s.result.reset();
    DropReference(typeid(T), s.key, ResolveKey(s.key));
  }
}

}  // namespace engine
