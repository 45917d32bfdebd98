/*
 * Maps keys to resource paths and counts the references that successful loads hold. The catalogue
 * is read on the first lookup of a non-empty key and kept afterwards. Counts are kept per type and
 * key, and dropping the last one makes Resources forget the asset.
 */
#include "platform/storage/Addressables.h"

#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/JsonReading.h"

namespace engine {

Addressables::Addressables(Engine& engine) : engine_(engine) {}

Addressables& Addressables::Get() { return Engine::Get().Service<Addressables>(); }

void Addressables::LoadCatalog() {
  // Set before anything can fail, so a missing or broken file leaves an empty catalogue and is not
  // read again on every lookup.
  catalog_.emplace();
  const std::filesystem::path file = engine_.config().assetsDir / kCatalogFile;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  std::string text;
  std::string error;
  if (!ReadFileText(file, text, error)) {
    Log::Error("[Addressables] catalogue unreadable: " + error);
    return;
  }
  const std::optional<nlohmann::json> parsed = ParseJson(text, error);
  if (!parsed) {
    Log::Error("[Addressables] " + file.string() + ": " + error);
    return;
  }
  const nlohmann::json& doc = *parsed;
  if (!doc.is_object()) {
    Log::Error("[Addressables] " + file.string() + ": expected an object of key -> resource path");
    return;
  }
  for (const auto& [key, path] : doc.items()) {
    if (!path.is_string()) {
      Log::Error("[Addressables] " + file.string() + ": /" + key + ": expected a resource path text");
      // One bad entry discards those already added, so the catalogue is never half loaded.
      catalog_->clear();
      return;
    }
    catalog_->emplace(key, path.get<std::string>());
  }
}

std::string Addressables::ResolveKey(std::string_view key) {
  if (key.empty()) return {};
  if (!catalog_) LoadCatalog();
  if (auto found = catalog_->find(key); found != catalog_->end()) return found->second;
  return "levels/" + std::string(key);
}

// Sums over types, since one key can be held as several: two references as one type and one as
// another give 3.
int Addressables::ReferenceCount(std::string_view key) const {
  int total = 0;
  for (const auto& [id, held] : held_)
    if (id.second == key) total += held.count;
  return total;
}

void Addressables::Fail(AddressableFailure failure) {
  if (!failureHandler_) {
    Log::Error(failure.message);
    return;
  }
  // A std::exception from the handler stops here, so the load's own completion callback still
  // runs.
  try {
    failureHandler_(failure);
  } catch (const std::exception& e) {
    Log::Error("[Addressables] failure handler failed: " + std::string(e.what()));
  }
}

void Addressables::AddReference(std::type_index type, const std::string& key, const std::string& path) {
  // An existing entry is kept and only counted up; a new one starts at 0 and becomes 1.
  auto [it, added] = held_.try_emplace({type, key}, Held{type, path, 0});
  ++it->second.count;
}

void Addressables::DropReference(std::type_index type, const std::string& key, const std::string& path) {
  auto it = held_.find({type, key});
  if (it == held_.end()) return;
  if (--it->second.count > 0) return;
  held_.erase(it);
  Resources::Get().Forget(type, path);
}

// For a load released while pending: it never took a reference, but another handle may hold the
// same asset.
void Addressables::ForgetIfUnheld(std::type_index type, const std::string& key, const std::string& path) {
  if (held_.find({type, key}) == held_.end()) Resources::Get().Forget(type, path);
}

}  // namespace engine
