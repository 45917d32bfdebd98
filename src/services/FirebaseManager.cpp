/*
 * Links the game to analytics and remote configuration through a chain of callbacks. Init starts
 * the dependency check, its answer is posted to the main thread, and a fetch started there ends in
 * FetchComplete, which writes into the PlayerData configuration and the preferences. The
 * completion sits in the class-wide state instead of travelling along the chain, so a second Init
 * replaces the one an earlier chain would have called. Record logging runs apart from this: a
 * Collector copies the fields into lists the manager reuses, and LogEvent sends them on.
 */
#include "services/FirebaseManager.h"

#include <charconv>
#include <map>

#include "model/PlayerData.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Services.h"
#include "platform/storage/Preferences.h"

namespace lumora {
namespace {

using engine::Log;

constexpr const char* kTag = "[FirebaseManager] ";

// A whole number as the remote service's text: optional blanks and sign, digits, nothing else.
bool ParseWhole(const std::string& text, int32_t& out) {
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return false;
  // std::from_chars rejects a leading plus, so it is stepped over here; a minus it reads itself.
  // For " +12 " the range left to parse is "12".
  if (text[begin] == '+') ++begin;
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  // A lone "+" leaves nothing after the sign.
  if (first >= last) return false;
  int32_t value = 0;
  const auto result = std::from_chars(first, last, value);
  // Numbers too large for int32_t fail here as well. `out` is written only on success, so a bad
  // remote value leaves the caller's setting as it was.
  if (result.ec != std::errc() || result.ptr != last) return false;  // "4.5" reads 4 and stops: not whole
  out = value;
  return true;
}

// Reads one remote key as a whole number; logs and returns false when it is not one.
bool ReadWhole(const char* key, int32_t& out) {
  const std::string text = engine::Services::Get().analytics().GetValue(key).StringValue;
  if (ParseWhole(text, out)) return true;
  Log::Error(std::string(kTag) + "remote value \"" + key + "\" is not a whole number: \"" + text +
             "\"; the remote configuration stops here");
  return false;
}

}  // namespace

class FirebaseManager::Collector final : public FeatureFieldSink {
 public:
  explicit Collector(FirebaseManager& m) : m_(m) {}
  void Field(std::string_view name, const std::string* value) override {
    // A skipped field takes no slot, which keeps names and values paired by index.
    if (!value || *value == _null) return;
    // Reuse the strings already in the lists: their capacity stays.
    if (m_.collected_ < m_.parameterName.size()) {
      m_.parameterName[m_.collected_].assign(name);
      m_.parameterValue[m_.collected_].assign(*value);
    } else {
      m_.parameterName.emplace_back(name);
      m_.parameterValue.emplace_back(*value);
    }
    // The count, not the list size, marks what is valid: after a level_pass with three entries, an
    // ad_inter_load uses one slot and two old entries remain behind it.
    ++m_.collected_;
  }

 private:
  FirebaseManager& m_;
};

void FirebaseManager::Awake() {
  if (State().instance && State().instance.get() != this) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  State().instance = this;
  engine::Transform* root = transform();
  while (root->parent()) root = root->parent();
  root->gameObject()->DontDestroyOnLoad();
  PlayerData::SetAnalyticsInit([] { Init(nullptr); });
}

void FirebaseManager::OnDestroy() {
  // A duplicate destroyed by Awake must not clear the registration of the manager that stays.
  if (State().instance.get() == this) State().instance.reset();
}

void FirebaseManager::Init(std::function<void()> complete) {
  if (!State().instance) engine::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
  State().OnDataLoaded = std::move(complete);
  engine::AnalyticsSdk& analytics = engine::Services::Get().analytics();

  PlayerData* data = PlayerData::Current();
  if (data && data->IsSetupRemoteConfig()) {
    // The completion need not wait for the service here, but the check below still runs, because
    // record events depend on firebaseIsReady.
    if (auto done = State().OnDataLoaded) done();  // a copy: the completion may call Init again
  } else {
    const bool showAOA = engine::Preferences::Get().GetString("is_show_aoa", "1") == "1";
    if (data) data->GameConfig().isShowAOA = showAOA;
    analytics.SetDefaultsAsync(
        {{"time_show_ad", "30"}, {"time_show_ad_long", "45"}, {"rating_config", "0"}, {"is_show_aoa", "1"}});
  }

  analytics.CheckAndFixDependenciesAsync([](engine::DependencyStatus status) {
    // Possibly another thread: only queue the answer to the main thread.
    engine::Engine* running = engine::Engine::TryGet();
    // Without a running engine there is no main-thread queue to post to.
    if (!running) return;
    running->mainThread().Post([status] {
      // Looked up again because the manager may have gone while the answer was queued.
      FirebaseManager* self = Instance();
      if (!self) return;
      if (status != engine::DependencyStatus::Available) {
        Log::Error(std::string(kTag) +
                   "Could not resolve all Firebase dependencies: " + engine::DependencyStatusName(status));
        if (auto done = State().OnDataLoaded) done();  // a copy: the completion may call Init again
        return;
      }
      self->firebaseIsReady = true;
      PlayerData* dm = PlayerData::Current();
      // With no PlayerData the fetch still runs; FetchComplete then warns and calls the
      // completion.
      if (!dm || !dm->IsSetupRemoteConfig()) FetchDataAsync();
    });
  });
}

std::shared_ptr<engine::ServiceTask> FirebaseManager::FetchDataAsync() {
  auto task = engine::Services::Get().analytics().FetchAsync(0);
  task->ContinueWithOnMainThread([](const engine::ServiceTask&) { FetchComplete(); });
  return task;
}

void FirebaseManager::FetchComplete() {
  engine::AnalyticsSdk& analytics = engine::Services::Get().analytics();
  PlayerData* data = PlayerData::Current();
  // A failed fetch does not end the step: the keys are still read from what the service holds, and
  // the setup flag is not set here, so a later Init can fetch again.
  if (analytics.lastFetchStatus() == engine::LastFetchStatus::Success) {
    analytics.ActivateAsync();  // not waited for: the values are read right away
    if (data) data->SetIsSetupRemoteConfig(true);
  }
  if (!data) {
    Log::Warning(std::string(kTag) + "no data manager: the remote values are not applied");
    if (auto done = State().OnDataLoaded) done();  // a copy: the completion may call Init again
    return;
  }
  GameConfig& config = data->GameConfig();

  // An empty text keeps the current setting, whereas the two switches further down treat it as a
  // bad number and stop.
  if (const std::string text = analytics.GetValue("time_show_ad").StringValue; !text.empty()) {
    if (!ReadWhole("time_show_ad", config.timePlayToShowAds)) return;
  }
  if (const std::string text = analytics.GetValue("time_show_ad_long").StringValue; !text.empty()) {
    if (!ReadWhole("time_show_ad_long", config.timePlayToShowAdsLong)) return;
  }
  int32_t rating = 0;
  if (!ReadWhole("rating_config", rating)) return;
  // Exactly 1 switches it on; 0, 2 or -1 all mean off.
  config.isShowRate = rating == 1;
  int32_t aoa = 0;
  if (!ReadWhole("is_show_aoa", aoa)) return;
  config.isShowAOA = aoa == 1;
  engine::Preferences& prefs = engine::Preferences::Get();
  prefs.SetString("is_show_aoa", config.isShowAOA ? "1" : "0");
  prefs.Save();

  Log::Info(std::string(kTag) + "timePlayToShowAds: " + std::to_string(config.timePlayToShowAds) + " isShowRate: " +
            (config.isShowRate ? "True" : "False") + " isShowAOA: " + (config.isShowAOA ? "True" : "False"));
  if (auto done = State().OnDataLoaded) done();  // a copy: the completion may call Init again
}

void FirebaseManager::LogEvent(const FeatureRecord& record) {
  if (!firebaseIsReady) return;
  collected_ = 0;
  Collector collector(*this);
  record.Fields(collector);
  // Nothing collected means there is no event name in slot 0 to send.
  if (collected_ == 0) return;
  parameters_.clear();
  // Starts at 1 because slot 0 is the event name. The views point into parameterValue, so they may
  // be built only after collecting ends, when the list can no longer grow and move its strings.
  for (size_t i = 1; i < collected_; ++i)
    parameters_.push_back({parameterName[i], std::string_view(parameterValue[i])});
  engine::Services::Get().analytics().LogEvent(parameterValue[0], parameters_);
}

void FirebaseManager::LogEvent(const std::string& eventName) {
  engine::Services::Get().analytics().LogEvent(eventName);
}

}  // namespace lumora
