#include "platform/storage/Preferences.h"

#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/JsonAsset.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Checks the file's shape; an empty text when it is fine, else what is wrong.
std::string CheckShape(const Json& doc) {
  if (!doc.is_object()) return "the top level is not an object";
  for (const auto& [section, entries] : doc.items()) {
    if (section != "int" && section != "float" && section != "string") return "unknown section '" + section + "'";
    if (!entries.is_object()) return "'" + section + "' is not an object";
    for (const auto& [key, value] : entries.items()) {
      const bool ok = section == "int"     ? value.is_number_integer() &&
                                                 value.get<long long>() >= std::numeric_limits<int>::min() &&
                                                 value.get<long long>() <= std::numeric_limits<int>::max()
                      : section == "float" ? value.is_number()
                                           : value.is_string();
      if (!ok) return "'" + key + "' in '" + section + "' is not a" + (section == "int" ? " 32-bit whole number" : section == "float" ? " number" : " string");
    }
  }
  return {};
}

}  // namespace

Preferences::Preferences(Engine& engine) : file_(engine.config().dataDir / kFileName) { Load(); }

Preferences::~Preferences() {
  // A clean shutdown keeps what was set, as quitting the application does.
  if (dirty_) Save();
}

Preferences& Preferences::Get() { return Engine::Get().Service<Preferences>(); }

void Preferences::Load() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  std::string text;
  std::string reason;
  Json doc;
  if (!ReadFileText(file_, text, reason)) {
    reason = "cannot read it: " + reason;
  } else {
    try {
      doc = Json::parse(text);
      reason = CheckShape(doc);
    } catch (const Json::parse_error& e) {
      reason = "not valid JSON, " + JsonAsset::DescribeParseError(text, e.byte, e.what());
    }
  }
  if (reason.empty()) {
    const Json none = Json::object();
    const Json& ints = doc.contains("int") ? doc["int"] : none;
    const Json& floats = doc.contains("float") ? doc["float"] : none;
    const Json& strings = doc.contains("string") ? doc["string"] : none;
    for (const auto& [key, value] : ints.items()) values_[key] = value.get<int>();
    for (const auto& [key, value] : floats.items()) values_[key] = value.get<float>();
    for (const auto& [key, value] : strings.items()) values_[key] = value.get<std::string>();
    return;
  }
  // Keep the damaged file for a person to look at; the next Save writes a fresh one.
  std::filesystem::path kept;
  for (int n = 1;; ++n) {
    kept = file_;
    kept += ".damaged-" + std::to_string(n);
    if (!std::filesystem::exists(kept, ec)) break;
  }
  std::filesystem::rename(file_, kept, ec);
  if (ec) {
    keepOffDisk_ = true;
    Log::Warning("[Preferences] " + file_.string() + " is damaged (" + reason +
                 "); starting from defaults. It could not be moved aside (" + ec.message() +
                 "), so preferences will not be saved this run");
    return;
  }
  Log::Warning("[Preferences] " + file_.string() + " is damaged (" + reason +
               "); starting from defaults. The damaged file is kept as " + kept.filename().string());
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  auto found = values_.find(key);
  if (found == values_.end()) return defaultValue;
  const int* v = std::get_if<int>(&found->second);
  return v ? *v : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
  auto found = values_.find(key);
  if (found == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&found->second);
  return v ? *v : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::string(defaultValue);
  const std::string* v = std::get_if<std::string>(&found->second);
  return v ? *v : std::string(defaultValue);
}

void Preferences::Set(std::string_view key, Value value) {
  auto found = values_.find(key);
  if (found == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else if (found->second == value) {
    return;
  } else {
    found->second = std::move(value);
  }
  dirty_ = true;
}

void Preferences::SetInt(std::string_view key, int value) { Set(key, value); }
void Preferences::SetFloat(std::string_view key, float value) { Set(key, value); }
void Preferences::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::DeleteKey(std::string_view key) {
  if (auto found = values_.find(key); found != values_.end()) {
    values_.erase(found);
    dirty_ = true;
  }
}

void Preferences::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

bool Preferences::Save() {
  if (!dirty_) return true;
  if (keepOffDisk_) {
    Log::Error("[Preferences] not saved: " + file_.string() + " is damaged and could not be moved aside");
    return false;
  }
  Json doc = {{"int", Json::object()}, {"float", Json::object()}, {"string", Json::object()}};
  for (const auto& [key, value] : values_) {
    if (const int* i = std::get_if<int>(&value)) doc["int"][key] = *i;
    else if (const float* f = std::get_if<float>(&value)) doc["float"][key] = *f;
    else doc["string"][key] = std::get<std::string>(value);
  }
  std::string error;
  // Text that is not UTF-8 is written with replacement characters rather than not at all.
  const std::string text = doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  if (!WriteFileAtomically(file_, text, error)) {
    Log::Error("[Preferences] save failed: " + error);
    return false;
  }
  dirty_ = false;
  return true;
}

void Preferences::OnApplicationPause(bool paused) {
  // A phone may end a paused game without another word.
  if (paused) Save();
}

void Preferences::OnApplicationQuit() { Save(); }

}  // namespace engine
