#include "platform/storage/JsonAsset.h"

#include <algorithm>

namespace engine {

std::string JsonAsset::DescribeParseError(const std::string& text, size_t byteOffset, const std::string& what) {
  // nlohmann counts the byte after the offending one; step back onto it.
  const size_t at = std::min(byteOffset > 0 ? byteOffset - 1 : 0, text.size());
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  // what(): "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
  std::string reason = what;
  if (const size_t colon = reason.find(": "); colon != std::string::npos && reason.rfind("[json.", 0) == 0)
    reason = reason.substr(colon + 2);
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

std::shared_ptr<JsonAsset> JsonAsset::FromFile(const AssetFile& file, std::string& error) {
  const std::string text(file.text());
  auto asset = std::make_shared<JsonAsset>();
  try {
    asset->document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    error = DescribeParseError(text, e.byte, e.what());
    return nullptr;
  }
  return asset;
}

}  // namespace engine
