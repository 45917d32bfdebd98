#pragma once
// A text file of the resource folders (".txt", ".csv", ".json", ".xml", ".md"), as it stands.
//
//   auto table = Resources::Load<TextAsset>("Localization");
//
// Its loader is built in: the first Resources of a process registers it.

#include <memory>
#include <string>

#include "platform/storage/Asset.h"

namespace engine {

class TextAsset : public Asset {
 public:
  std::string text;

  static std::shared_ptr<TextAsset> FromFile(const AssetFile& file, std::string& error);
};

}  // namespace engine
