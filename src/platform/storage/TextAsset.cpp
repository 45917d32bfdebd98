/*
 * Copies a loaded file's text into a new TextAsset and never reports an error.
 */
#include "platform/storage/TextAsset.h"

namespace engine {

std::shared_ptr<TextAsset> TextAsset::FromFile(const AssetFile& file, std::string& /*error*/) {
  auto asset = std::make_shared<TextAsset>();
  asset->text = std::string(file.text());
  return asset;
}

}  // namespace engine
