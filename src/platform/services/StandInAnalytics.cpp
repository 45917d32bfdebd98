/*
 * Imitates an analytics and remote-configuration SDK: calls are written to the analytics log, and
 * slow answers come after delays taken from the services configuration. A fetch reads the remote
 * file on a worker thread and FinishFetch stores the values in fetched_, activation copies them to
 * active_, and a lookup tries active_ before defaults_. The reading and parsing functions are
 * static and hand back a FetchResult, so the worker touches no member. LogEvent and FetchAsync
 * reach the main thread through RunOnMain, and such a queued call does nothing once life_ has
 * expired.
 */
#include "platform/services/StandInAnalytics.h"

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/JsonReading.h"

namespace engine {

const char* DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired:
      return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  return "UnavailableOther";
}

// Tries each enumerator's name in turn, so spelling and case must match exactly. The loop relies
// on the enumerators running from 0 without gaps and on UnavailableOther being the last; one added
// after it would not be found. When nothing matches, out keeps its old value.
bool ParseDependencyStatus(std::string_view name, DependencyStatus& out) {
  for (int i = 0; i <= static_cast<int>(DependencyStatus::UnavailableOther); ++i) {
    const auto status = static_cast<DependencyStatus>(i);
    if (name == DependencyStatusName(status)) {
      out = status;
      return true;
    }
  }
  return false;
}

StandInAnalytics::StandInAnalytics(Services& services) : services_(services) {}

StandInAnalytics::~StandInAnalytics() = default;

JsonLine& StandInAnalytics::Line(const char* event) { return services_.events().Begin().Add("event", event); }

void StandInAnalytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> answer) {
  services_.events().Append(Services::kAnalyticsFile, Line("check_dependencies"));
  services_.After(
      services_.config().analytics.dependencyLatency,
      [this, answer = std::move(answer)] {
        DependencyStatus status = DependencyStatus::Available;
        const std::string& name = services_.config().analytics.dependencyStatus;
        if (!ParseDependencyStatus(name, status)) {
          Log::Error("[Services] analytics.dependencyStatus \"" + name +
                     "\" is not a dependency status; using UnavailableOther");
          status = DependencyStatus::UnavailableOther;
        }
        services_.events().Append(Services::kAnalyticsFile,
                                  Line("dependencies").Add("status", DependencyStatusName(status)));
        // The real SDK answers on one of its own threads.
        work_.Run([answer, status] {
          if (answer) answer(status);
        });
      },
      life_);
}

void StandInAnalytics::LogEvent(std::string_view name) {
  if (!services_.IsMainThread()) {
    // The view may not outlive this call, so the name is copied into the queued function. The
    // weak_ptr lets that function see whether the object was destroyed in the meantime.
    services_.RunOnMain([this, life = std::weak_ptr<const int>(life_), copy = std::string(name)] {
      if (!life.expired()) LogEvent(copy);
    });
    return;
  }
  services_.events().Append(Services::kAnalyticsFile, Line("log_event").Add("name", name));
}

void StandInAnalytics::LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
  if (!services_.IsMainThread()) {
    // Own copies of the views, then log on the main thread.
    struct Copy {
      std::string name;
      std::string text;  // when the value is text
      // For text this is still a view of the caller's memory, so later it may only be asked which
      // type it holds; the characters come from the text field.
      std::variant<std::string_view, double, int64_t> value;
    };
    auto copies = std::make_shared<std::vector<Copy>>();
    for (const AnalyticsParameter& p : parameters) {
      Copy c{std::string(p.name), {}, p.value};
      if (const auto* text = std::get_if<std::string_view>(&p.value)) c.text = std::string(*text);
      copies->push_back(std::move(c));
    }
    services_.RunOnMain([this, life = std::weak_ptr<const int>(life_), event = std::string(name), copies] {
      if (life.expired()) return;
      std::vector<AnalyticsParameter> views;
      for (const Copy& c : *copies) {
        // Views are built here, from the copies' final place in the vector. Made earlier, a view
        // of a short string could dangle when its Copy was moved.
        AnalyticsParameter p{c.name, c.value};
        if (std::holds_alternative<std::string_view>(c.value)) p.value = std::string_view(c.text);
        views.push_back(p);
      }
      LogEvent(event, views);
    });
    return;
  }
  JsonLine& line = Line("log_event").Add("name", name);
  if (!parameters.empty()) {
    line.BeginObject("params");
    for (const AnalyticsParameter& p : parameters) {
      if (const auto* text = std::get_if<std::string_view>(&p.value))
        line.Add(p.name, *text);
      else if (const auto* number = std::get_if<double>(&p.value))
        line.Add(p.name, *number);
      else
        line.Add(p.name, std::get<int64_t>(p.value));
    }
    line.EndObject();
  }
  services_.events().Append(Services::kAnalyticsFile, line);
}

std::shared_ptr<ServiceTask> StandInAnalytics::SetDefaultsAsync(const std::map<std::string, std::string>& defaults) {
  JsonLine& line = Line("set_defaults").BeginObject("defaults");
  // Merges into the existing defaults: a key given again is replaced, and keys from earlier calls
  // stay.
  for (const auto& [key, value] : defaults) {
    defaults_[key] = value;
    line.Add(key, value);
  }
  services_.events().Append(Services::kAnalyticsFile, line.EndObject());
  return ServiceTask::Done();
}

std::shared_ptr<ServiceTask> StandInAnalytics::FetchAsync(double cacheExpirationSeconds) {
  auto task = ServiceTask::Make();
  services_.RunOnMain([this, life = std::weak_ptr<const int>(life_), cacheExpirationSeconds, task] {
    if (life.expired()) return;
    StartFetch(cacheExpirationSeconds, task);
  });
  return task;
}

void StandInAnalytics::StartFetch(double cacheExpiration, const std::shared_ptr<ServiceTask>& task) {
  services_.events().Append(Services::kAnalyticsFile, Line("fetch").Add("cacheExpiration", cacheExpiration));
  lastFetch_ = LastFetchStatus::Pending;
  // Reachability is sampled when the fetch starts, so a network lost or regained during the
  // latency does not change the outcome.
  const bool online = services_.NetworkReachable();
  services_.After(
      services_.config().analytics.fetchLatency,
      [this, task, online] {
        if (!online) {
          FetchResult offline;
          offline.reason = "network unreachable";
          FinishFetch(task, offline);
          return;
        }
        auto result = std::make_shared<FetchResult>();
        const std::filesystem::path file = services_.engine().config().dataDir / kRemoteFile;
        work_.Run([result, file] { *result = ReadRemoteFile(file); },
                  [this, task, result] { FinishFetch(task, *result); });
      },
      life_);
}

StandInAnalytics::FetchResult StandInAnalytics::ReadRemoteFile(const std::filesystem::path& file) {
  FetchResult result;
  std::error_code ec;
  // With an error_code, exists returns false instead of throwing when the path cannot be queried,
  // so that case also counts as not found. It gives a reason but no entry in errors, so
  // FinishFetch logs no error for it, unlike for a file that cannot be read.
  if (!std::filesystem::exists(file, ec)) {
    result.reason = std::string(kRemoteFile) + " not found";
    return result;
  }
  std::string text, error;
  if (!ReadFileText(file, text, error)) {
    result.reason = error;
    result.errors.push_back("[Services] " + error + "; the remote configuration fetch fails");
    return result;
  }
  return ParseRemoteText(text, file.string());
}

StandInAnalytics::FetchResult StandInAnalytics::ParseRemoteText(std::string_view text, const std::string& source) {
  FetchResult result;
  std::string error;
  const std::optional<nlohmann::json> parsed = ParseJson(text, error);
  if (!parsed || !parsed->is_object()) {
    result.reason = "not a JSON object";
    result.errors.push_back("[Services] " + source + (parsed ? " must hold one JSON object" : ": " + error) +
                            "; the remote configuration fetch fails and the defaults stay");
    return result;
  }
  // Values are kept as text: 20 becomes "20" and true becomes "true". A null, array or object adds
  // an error and is skipped, while the other keys are still read and the fetch still succeeds.
  for (const auto& [key, value] : parsed->items()) {
    if (value.is_string())
      result.values[key] = value.get<std::string>();
    else if (value.is_boolean())
      result.values[key] = value.get<bool>() ? "true" : "false";
    else if (value.is_number())
      result.values[key] = value.dump();
    else
      result.errors.push_back("[Services] " + source + ": " + JsonPointerJoin("", key) +
                              " must be a string, number or boolean; the key keeps its default");
  }
  result.ok = true;
  return result;
}

void StandInAnalytics::FinishFetch(const std::shared_ptr<ServiceTask>& task, const FetchResult& result) {
  for (const std::string& error : result.errors) Log::Error(error);
  if (!result.ok) {
    // A failure leaves fetched_ and hasUnactivatedFetch_ alone, so an earlier successful fetch can
    // still be activated. The status is set before Complete, so whoever reacts to the finished
    // task reads the new one.
    lastFetch_ = LastFetchStatus::Failure;
    services_.events().Append(Services::kAnalyticsFile,
                              Line("fetch_complete").Add("status", "Failure").Add("reason", result.reason));
    task->Complete(true);
    return;
  }
  lastFetch_ = LastFetchStatus::Success;
  // The new values replace the old set, so a key no longer in the file disappears too. They are
  // copied one by one because fetched_ has a different comparator and is therefore a different map
  // type from result.values.
  fetched_.clear();
  for (const auto& [key, value] : result.values) fetched_[key] = value;
  hasUnactivatedFetch_ = true;
  JsonLine& line = Line("fetch_complete").Add("status", "Success").BeginObject("values");
  for (const auto& [key, value] : fetched_) line.Add(key, value);
  services_.events().Append(Services::kAnalyticsFile, line.EndObject());
  task->Complete(false);
}

std::shared_ptr<ServiceTask> StandInAnalytics::ActivateAsync() {
  const bool activated = hasUnactivatedFetch_;
  if (activated) {
    active_ = fetched_;
    hasUnactivatedFetch_ = false;
  }
  services_.events().Append(Services::kAnalyticsFile, Line("activate").Add("activated", activated));
  return ServiceTask::Done();
}

// A key with default "30" and active value "20" gives "20" marked Remote; fetched values that were
// not activated are not seen. An unknown key gives a default-constructed value. The maps'
// std::less<> lets find take a string_view without building a string.
RemoteConfigValue StandInAnalytics::GetValue(std::string_view key) const {
  if (const auto it = active_.find(key); it != active_.end()) return {it->second, RemoteConfigValue::Source::Remote};
  if (const auto it = defaults_.find(key); it != defaults_.end())
    return {it->second, RemoteConfigValue::Source::Default};
  return {};
}

}  // namespace engine
