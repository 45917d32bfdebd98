#pragma once
// The game's gateway to the analytics and remote-configuration service.
//
//   FirebaseManager::LogEvent("no_internet");                           // a bare event, at once
//   FirebaseManager::Instance()->LogEvent(FEATURE_LEVEL_START(3));      // a record, once ready
//   FirebaseManager::Init(onDone);   // the data manager starts it after loading the saved data
//
// Init registers the four remote defaults ("time_show_ad" 30, "time_show_ad_long" 45,
// "rating_config" 0, "is_show_aoa" 1; the app-open switch starts from the preference
// "is_show_aoa", so the last run's remote value holds before any fetch), then asks the service
// to check its dependencies. The answer comes on another thread and is queued to the main
// thread: unavailable -> an error with the status and the completion; available ->
// firebaseIsReady, and once per run (the data manager's IsSetupRemoteConfig) a fetch. The
// fetch-complete step activates what was fetched, reads the four keys into GameConfig, stores
// "is_show_aoa" as "1" or "0", logs the result and calls the completion. A value that is not a
// whole number stops the step at that key (an error naming it; later keys, the preference and
// the completion are skipped).
//
// The first manager created wins and survives scene loads; later copies destroy their objects.
// Record events are dropped until firebaseIsReady; bare events never are. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "platform/services/AnalyticsSdk.h"
#include "platform/services/ServiceTask.h"
#include "services/FeatureRecord.h"

namespace lumora {

class FirebaseManager;

// The class-wide state of FirebaseManager, one per run of the game (engine::ClassState).
struct FirebaseManagerState {
  engine::Ref<FirebaseManager> instance;  // the first manager created
  std::function<void()> OnDataLoaded;     // the completion of the remote-configuration step, as passed to Init
};

class FirebaseManager : public engine::Component {
 public:
  // The first manager created; nullptr when there is none.
  static FirebaseManager* Instance() { return State().instance.get(); }

  bool firebaseIsReady = false;
  static inline const std::string _null = "NONE";
  static FirebaseManagerState& State() { return engine::ClassState<FirebaseManagerState>(); }

  // Creates a manager when the scene has none.
  static void Init(std::function<void()> complete);
  void LogEvent(const FeatureRecord& record);
  static void LogEvent(const std::string& eventName);
  static std::shared_ptr<engine::ServiceTask> FetchDataAsync();

  void Awake() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "FirebaseManager"; }

  // Working storage of LogEvent(record): the collected names and values (kept, so logging
  // allocates nothing once warm). The first value is the event name.
  std::vector<std::string> parameterName;
  std::vector<std::string> parameterValue;

 private:
  class Collector;
  static void FetchComplete();

  size_t collected_ = 0;
  std::vector<engine::AnalyticsParameter> parameters_;
};

}  // namespace lumora
