#pragma once
// The analytics and remote-configuration SDK: events with parameters, a dependency check, and
// remote values with defaults, fetch and activation. Everything but the dependency check runs
// on the main thread; CheckAndFixDependenciesAsync answers on a thread of its own, and
// FetchAsync may be called from there.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/services/ServiceTask.h"

namespace engine {

// One event parameter. Views: valid for the duration of the LogEvent call only.
struct AnalyticsParameter {
  std::string_view name;
  std::variant<std::string_view, double, int64_t> value;
};

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther
};
const char* DependencyStatusName(DependencyStatus status);
// "Available" -> Available ...; false for an unknown name.
bool ParseDependencyStatus(std::string_view name, DependencyStatus& out);

enum class LastFetchStatus { Success, Failure, Pending };

struct RemoteConfigValue {
  enum class Source { Static, Default, Remote };
  std::string StringValue;
  Source source = Source::Static;
};

class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;

  // --- Start-up ---
  // `answer` runs on another thread, once.
  virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> answer) = 0;

  // --- Events ---
  virtual void LogEvent(std::string_view name) = 0;
  virtual void LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) = 0;

  // --- Remote configuration ---
  virtual std::shared_ptr<ServiceTask> SetDefaultsAsync(const std::map<std::string, std::string>& defaults) = 0;
  // Any thread. cacheExpiration 0: always from the server.
  virtual std::shared_ptr<ServiceTask> FetchAsync(double cacheExpirationSeconds) = 0;
  virtual LastFetchStatus lastFetchStatus() const = 0;
  virtual std::shared_ptr<ServiceTask> ActivateAsync() = 0;
  // The active value, else the default, else an empty static value.
  virtual RemoteConfigValue GetValue(std::string_view key) const = 0;
};

}  // namespace engine
