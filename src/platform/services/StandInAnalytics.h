#pragma once
// The analytics and remote-configuration SDK in test mode. Events are written to
// "analytics.jsonl" as they are logged. The dependency check answers after its latency with
// the configured status, from a thread of its own. A fetch reads "remote_config.json" in the
// data directory (on a thread, after the fetch latency), a flat object of values:
//
//   {"time_show_ad": 20, "time_show_ad_long": "45", "rating_config": 1, "is_show_aoa": 0}
//
// No file, or no network, is a failed fetch. A file that is not a JSON object is one error
// naming it and a failed fetch; a value that is not a string, number or boolean is one error
// naming the file and the key, and that key is left out. Activation makes the last successful
// fetch the active values at once.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/AnalyticsSdk.h"
#include "platform/services/BackgroundWork.h"
#include "platform/services/Services.h"

namespace engine {

class StandInAnalytics : public AnalyticsSdk, public ServiceTicker {
 public:
  static constexpr const char* kRemoteFile = "remote_config.json";

  explicit StandInAnalytics(Services& services);
  ~StandInAnalytics() override;

  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> answer) override;
  void LogEvent(std::string_view name) override;
  void LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) override;
  std::shared_ptr<ServiceTask> SetDefaultsAsync(const std::map<std::string, std::string>& defaults) override;
  std::shared_ptr<ServiceTask> FetchAsync(double cacheExpirationSeconds) override;
  LastFetchStatus lastFetchStatus() const override { return lastFetch_; }
  std::shared_ptr<ServiceTask> ActivateAsync() override;
  RemoteConfigValue GetValue(std::string_view key) const override;

  void Tick() override { work_.Poll(); }
  void WaitForWork() override { work_.WaitAll(); }

  // What one fetch read from the remote file.
  struct FetchResult {
    bool ok = false;
    std::string reason;               // why it failed
    std::vector<std::string> errors;  // bad input, logged on the main thread
    std::map<std::string, std::string> values;
  };
  // The remote file's text read into values; `source` names it in the errors.
  static FetchResult ParseRemoteText(std::string_view text, const std::string& source);

 private:
  JsonLine& Line(const char* event);
  void StartFetch(double cacheExpiration, const std::shared_ptr<ServiceTask>& task);
  void FinishFetch(const std::shared_ptr<ServiceTask>& task, const FetchResult& result);
  static FetchResult ReadRemoteFile(const std::filesystem::path& file);

  Services& services_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
  BackgroundWork work_;
  std::map<std::string, std::string, std::less<>> defaults_;
  std::map<std::string, std::string, std::less<>> fetched_;
  std::map<std::string, std::string, std::less<>> active_;
  bool hasUnactivatedFetch_ = false;
  LastFetchStatus lastFetch_ = LastFetchStatus::Pending;
};

}  // namespace engine
