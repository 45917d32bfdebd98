/*
 * Turns a file's bytes into a JSON asset, moving the parsed tree in; name and path are not set
 * here.
 */
#include "platform/storage/JsonAsset.h"

#include "platform/storage/JsonReading.h"

namespace engine {

std::shared_ptr<JsonAsset> JsonAsset::FromFile(const AssetFile& file, std::string& error) {
  std::optional<nlohmann::json> doc = ParseJson(file.text(), error);
  if (!doc) return nullptr;
  auto asset = std::make_shared<JsonAsset>();
  asset->document = std::move(*doc);
  return asset;
}

}  // namespace engine
