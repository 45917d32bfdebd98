#include "platform/storage/Preferences.h"

#include <limits>
#include <map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/JsonReading.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Reads every value of the file into `out`; a JsonFault names the first one that does not fit
// (an int beyond 32 bits, a float beyond float's range, a section we do not know).
template <class Values>
void ReadValues(const Json& doc, Values& out) {
  if (!doc.is_object()) JsonFail("", "the top level is not an object");
  for (const auto& [section, entries] : doc.items()) {
    const std::string at = JsonPointerJoin("", section);
    if (section != "int" && section != "float" && section != "string")
      JsonFail(at, "unknown section '" + section + "'");
    if (!entries.is_object()) JsonFail(at, "'" + section + "' is not an object");
    for (const auto& [key, value] : entries.items()) {
      const std::string ptr = JsonPointerJoin(at, key);
      if (section == "int") {
        if (!value.is_number_integer()) JsonFail(ptr, "expected a 32-bit whole number, found " + JsonKind(value));
        out[key] = JsonInteger<int>(value, ptr);
      } else if (section == "float") {
        out[key] = JsonFloat(value, ptr);
      } else {
        out[key] = JsonString(value, ptr);
      }
    }
  }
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
  if (!ReadFileText(file_, text, reason)) {
    reason = "cannot read it: " + reason;
  } else {
    // All or nothing: one bad value sets the whole file aside, as a damaged file would be.
    decltype(values_) read;
    if (ReadJson(text, reason, [&](const Json& doc) { ReadValues(doc, read); })) {
      values_ = std::move(read);
      return;
    }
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
