/*
 * Turns the services JSON into a ServicesConfig that starts with its defaults and is overwritten
 * key by key. Load reads the file and Parse walks the tree, with an ObjectReader for each object
 * that checks types and ranges. A bad value costs only its own key, while unreadable text or a top
 * level that is not an object gives the full defaults. Problems are logged and never returned, so
 * callers get a usable config either way.
 */
#include "platform/services/ServicesConfig.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/JsonReading.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Reads the known keys of one JSON object, reporting wrong types and unknown keys.
class ObjectReader {
 public:
  // Keeps references to the object and the source name, so both must outlive the reader.
  ObjectReader(const Json& object, std::string pointer, const std::string& source)
      : object_(object), pointer_(std::move(pointer)), source_(source) {}
  // Unknown keys can be told only after the caller has asked for all it knows, so the check waits
  // until the reader goes out of scope. A key left out of the calls in Parse is therefore reported
  // as unknown.
  ~ObjectReader() {
    for (const auto& [key, value] : object_.items()) {
      if (!known_.count(key)) Log::Warning("[Services] " + source_ + ": unknown key " + pointer_ + "/" + key);
    }
  }

  // Both bounds are allowed. On a missing or bad value `out` is left alone, so it must already
  // hold the default: a rate of 1.5 fails the 0 to 1 check, logs an error and keeps the old rate.
  void Number(const char* key, double& out, double min = 0, double max = 1e12) {
    const Json* v = Find(key);
    if (!v) return;
    if (!v->is_number() || v->get<double>() < min || v->get<double>() > max) {
      Bad(key, "a number from " + Text(min) + " to " + Text(max));
      return;
    }
    out = v->get<double>();
  }
  void Rate(const char* key, double& out) { Number(key, out, 0, 1); }
  void Unsigned(const char* key, uint64_t& out) {
    const Json* v = Find(key);
    if (!v) return;
    // The parser stores -3 as a signed integer and 3 as an unsigned one. The sign is read only for
    // values not stored as unsigned, so large seeds above the int64_t range pass. 3.0 is a
    // floating-point number and is refused.
    if (!v->is_number_integer() || (!v->is_number_unsigned() && v->get<int64_t>() < 0)) {
      Bad(key, "a whole number of 0 or more");
      return;
    }
    out = v->get<uint64_t>();
  }
  void Bool(const char* key, bool& out) {
    const Json* v = Find(key);
    if (!v) return;
    if (!v->is_boolean()) {
      Bad(key, "true or false");
      return;
    }
    out = v->get<bool>();
  }
  void String(const char* key, std::string& out) {
    const Json* v = Find(key);
    if (!v) return;
    if (!v->is_string()) {
      Bad(key, "a string");
      return;
    }
    out = v->get<std::string>();
  }
  // Calls `read` with a reader of the sub-object at `key`.
  void Object(const char* key, const std::function<void(ObjectReader&)>& read) {
    const Json* v = Find(key);
    if (!v) return;
    if (!v->is_object()) {
      Bad(key, "an object");
      return;
    }
    // The inner reader ends with this call and reports its own unknown keys then. Its longer
    // pointer gives full paths in messages, such as /mediation/interstitial/length.
    ObjectReader inner(*v, pointer_ + "/" + key, source_);
    read(inner);
  }

 private:
  const Json* Find(const char* key) {
    // Marked before the lookup, so a key with a wrong type gets its type error but no unknown-key
    // warning as well.
    known_[key] = true;
    const auto it = object_.find(key);
    // The pointer leads into the parsed tree and is valid only while that tree lives.
    return it == object_.end() ? nullptr : &*it;
  }
  void Bad(const char* key, const std::string& expected) {
    Log::Error("[Services] " + source_ + ": " + pointer_ + "/" + key + " must be " + expected + "; using the default");
  }
  // Uses the JSON writer so that limits read as they would in the file: 1 becomes "1.0".
  static std::string Text(double v) { return Json(v).dump(); }

  const Json& object_;
  std::string pointer_;
  const std::string& source_;
  std::map<std::string, bool> known_;
};

// One set of keys serves every advert format; keys not given keep the defaults already in `f`,
// which may differ between formats.
void ReadFormat(ObjectReader& r, AdFormatConfig& f) {
  r.Number("loadLatency", f.loadLatency);
  r.Rate("loadFailRate", f.loadFailRate);
  r.Rate("showFailRate", f.showFailRate);
  r.Number("length", f.length);
  r.Number("revenue", f.revenue);
  r.String("network", f.network);
}

}  // namespace

ServicesConfig ServicesConfig::Parse(std::string_view text, const std::string& source) {
  ServicesConfig config;
  std::string error;
  const std::optional<Json> parsed = ParseJson(text, error);
  if (!parsed) {
    Log::Error("[Services] " + source + ": " + error + "; using the default service settings");
    return config;
  }
  const Json& root = *parsed;
  if (!root.is_object()) {
    Log::Error("[Services] " + source + ": the top level must be an object; using the default service settings");
    return config;
  }
  // The root pointer is empty, so a top-level key is reported as /seed. `r` is destroyed on
  // return, after the last section has been read, and checks the top-level names then.
  ObjectReader r(root, "", source);
  r.Unsigned("seed", config.seed);
  r.Bool("offline", config.offline);
  r.Number("closeDelay", config.closeDelay);
  r.Object("mediation", [&](ObjectReader& m) {
    m.Number("initLatency", config.mediation.initLatency);
    m.Object("interstitial", [&](ObjectReader& f) { ReadFormat(f, config.mediation.interstitial); });
    m.Object("rewarded", [&](ObjectReader& f) { ReadFormat(f, config.mediation.rewarded); });
    m.Object("banner", [&](ObjectReader& f) { ReadFormat(f, config.mediation.banner); });
    m.Number("bannerRefresh", config.mediation.bannerRefresh);
  });
  r.Object("mobileAds", [&](ObjectReader& m) {
    m.Number("initLatency", config.mobileAds.initLatency);
    m.Object("appOpen", [&](ObjectReader& f) { ReadFormat(f, config.mobileAds.appOpen); });
    m.Object("interstitial", [&](ObjectReader& f) { ReadFormat(f, config.mobileAds.interstitial); });
  });
  r.Object("analytics", [&](ObjectReader& a) {
    a.Number("dependencyLatency", config.analytics.dependencyLatency);
    a.String("dependencyStatus", config.analytics.dependencyStatus);
    a.Number("fetchLatency", config.analytics.fetchLatency);
  });
  r.Object("review", [&](ObjectReader& v) {
    v.Number("requestLatency", config.review.requestLatency);
    v.Rate("requestFailRate", config.review.requestFailRate);
    v.Number("launchLatency", config.review.launchLatency);
  });
  return config;
}

ServicesConfig ServicesConfig::Load(const std::filesystem::path& file) {
  std::string text, error;
  // An unreadable file is not fatal: the error is logged and the defaults are returned.
  if (!ReadFileText(file, text, error)) {
    Log::Error("[Services] " + error + "; using the default service settings");
    return {};
  }
  return Parse(text, file.string());
}

}  // namespace engine
