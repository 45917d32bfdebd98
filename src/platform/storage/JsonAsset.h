#pragma once
// A JSON document of the resource folders (".json"), parsed once and cached like any asset.
//
//   auto tuning = Resources::Load<JsonAsset>("Configs/Tuning");
//   if (tuning) speed = tuning->document.value("speed", 1.0f);
//
// Its loader is built in: the first Resources of a process registers it. A file that is not
// valid JSON (or nested too deep, see JsonReading.h) logs one error with the line and column
// (see Resources for the logging rules).

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/storage/Asset.h"

namespace engine {

class JsonAsset : public Asset {
 public:
  nlohmann::json document;

  // The loader Resources uses; nullptr and `error` ("line 3, column 7: ...") on bad JSON.
  static std::shared_ptr<JsonAsset> FromFile(const AssetFile& file, std::string& error);
};

}  // namespace engine
