#pragma once
// The base of every advertising-network adapter, one set of class-wide state per adapter type
// (AdsBase<MaxHelper>, AdsBase<IronHelper>). It turns the network's callbacks into AdEvent
// reports: each goes to AdsManager::SetStatus; the pending callback of the advert being shown
// is called exactly once (success, show failure or load failure, whichever comes first) and
// then cleared, so later network events for that advert reach only SetStatus; the game clock's
// time scale is 0 from a show to its close or failure; failed loads are retried 3 seconds
// apart (game time), at most interCountMax / rewardCountMax times in a row:
//
//   load fails      -> Fail to the caller, status Fail, retry #1 in 3 s
//   ... fails again -> retry #2, #3; the next failure is reported but not retried
//   a loaded advert (OnReady) or a show that finds nothing loaded resets the count
//
// The reward-earned report may come on a network thread: it only logs and queues; on the main
// thread the status (VideoReward, Success) is reported first, then the caller's callback runs.
// Everything else runs where the network delivers it (the main thread for our SDKs).

#include <functional>
#include <optional>
#include <string>

#include "platform/log/Log.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "services/AdEnums.h"
#include "services/AdsManager.h"
#include "services/FeatureRecord.h"
#include "services/FirebaseManager.h"

namespace lumora {

template <class T>
class AdsBase;

// The class-wide state of AdsBase<T>, one set per adapter type and run (engine::ClassState).
template <class T>
struct AdsBaseState {
  engine::Ref<AdsBase<T>> Instance;
  engine::Ref<T> instance;
  std::string TAG = "[ADS] ";
  std::string AppKeyId = "UnSupport";
  std::string InterUnitId;
  std::string RewardUnitId;
  std::string BannerUnitId;
  bool InterIsReady = false;
  bool RewardIsReady = false;
  int InterCountTry = 0;
  int RewardCountTry = 0;
  int BannerCountTry = 0;
};

template <class T>
class AdsBase : public engine::Component {
 public:
  // --- Settings (scene data) ---
  std::string sdkKey;  // a secret: never logged
  std::string appIdANDROID, interIdANDROID, rewardIdANDROID, bannerIdANDROID;
  std::string appIdIPHONE, interIdIPHONE, rewardIdIPHONE, bannerIdIPHONE;  // not read by this build
  int interCountMax = 3;
  int rewardCountMax = 3;
  int bannerCountMax = 3;  // kept; banners are not retried

  // --- The advert being shown ---
  std::string interPlacemenetName = "Default";
  std::string interItemId = "Default";
  AdCallback onInterShowSuccess;
  std::string rewardPlacementName = "Default";
  std::string rewardItemId = "Default";
  AdCallback onRewardShowSuccess;
  AdEvent rewardEvent = AdEvent::NotAvailable;  // Show, Success, back to Load on close
  bool isInit = false;                          // the network reported its SDK ready

  // --- Class-wide, one set per adapter type ---
  static AdsBaseState<T>& State() { return engine::ClassState<AdsBaseState<T>>(); }

  // --- Creation ---
  void Awake() override {
    State().AppKeyId = appIdANDROID;
    State().InterUnitId = interIdANDROID;
    State().RewardUnitId = rewardIdANDROID;
    State().BannerUnitId = bannerIdANDROID;
    State().Instance = this;
    State().instance = static_cast<T*>(this);
  }

  // --- Rewarded videos ---
  virtual void RewardInit() = 0;
  virtual void RewardLoad() = 0;
  virtual void RewardOnReady() = 0;

  virtual void RewardOnLoadFailed(const std::string& unit, const std::optional<std::string>& error) {
    AdsManager::SetStatus(AdType::VideoReward, AdEvent::Fail, rewardPlacementName, rewardItemId);
    State().RewardIsReady = false;
    PauseApp(false);
    Report(onRewardShowSuccess, AdEvent::Fail);
    if (State().RewardCountTry >= rewardCountMax) return;
    if (error)
      engine::Log::Error(State().TAG + "RewardOnLoadFailed " + unit + " rewardIsReady: " +
                         (State().RewardIsReady ? "True" : "False") + " " + *error + " re-trying in 3 seconds count " +
                         std::to_string(State().RewardCountTry) + "/" + std::to_string(rewardCountMax));
    ++State().RewardCountTry;
    StartRoutine(After(3, [this] { RewardLoad(); }));
  }

  virtual void RewardOnShowFailed(const std::optional<std::string>& /*error*/) {
    AdsManager::SetStatus(AdType::VideoReward, AdEvent::Fail, rewardPlacementName, rewardItemId);
    State().RewardIsReady = false;
    PauseApp(false);
    Report(onRewardShowSuccess, AdEvent::Fail);
  }

  // May be called on a network thread: logs, then queues everything else to the main thread.
  virtual void RewardOnShowSuscess(const std::optional<std::string>& info) {
    if (info) engine::Log::Info("ADS RewardOnShowSuscess: " + *info);
    engine::Engine* running = engine::Engine::TryGet();
    if (!running) return;
    running->mainThread().Post([self = engine::Ref<AdsBase<T>>(this)] {
      AdsBase<T>* base = self.get();
      if (!base) return;
      base->rewardEvent = AdEvent::Success;
      AdsManager::SetStatus(AdType::VideoReward, AdEvent::Success, base->rewardPlacementName, base->rewardItemId);
      engine::Log::Info(std::string("ADS RewardOnShowSuscess: ") +
                        (base->onRewardShowSuccess ? "Action<AdEvent>" : "null"));
      base->Report(base->onRewardShowSuccess, AdEvent::Success);
    });
  }

  virtual void RewardOnClick(const std::optional<std::string>& /*info*/) {
    if (FirebaseManager* analytics = FirebaseManager::Instance()) {
      FEATURE_ADS_REWARD_CLICK record;
      record.placement = rewardPlacementName;
      analytics->LogEvent(record);
    }
    AdsManager::SetStatus(AdType::VideoReward, AdEvent::Click, rewardPlacementName, rewardItemId);
  }

  virtual void RewardOnClose() {
    PauseApp(false);
    rewardEvent = AdEvent::Load;
    RewardLoad();
  }

  // --- Interstitials ---
  virtual void InterInit() = 0;
  virtual void InterLoad() = 0;
  virtual void InterOnReady() = 0;

  virtual void InterOnLoadFailed(const std::optional<std::string>& error) {
    AdsManager::SetStatus(AdType::Interstitial, AdEvent::Fail, interPlacemenetName, interItemId);
    State().InterIsReady = false;
    PauseApp(false);
    Report(onInterShowSuccess, AdEvent::Fail);
    if (State().InterCountTry >= interCountMax) return;
    if (error)
      engine::Log::Error(State().TAG + "InterOnLoadFailed " + *error + " re-trying in 3 seconds " +
                         std::to_string(State().InterCountTry) + "/" + std::to_string(interCountMax));
    ++State().InterCountTry;
    StartRoutine(After(3, [this] { InterLoad(); }));
  }

  virtual void InterOnShowFailed(const std::optional<std::string>& /*error*/) {
    AdsManager::SetStatus(AdType::Interstitial, AdEvent::Fail, interPlacemenetName, interItemId);
    State().InterIsReady = false;
    PauseApp(false);
    Report(onInterShowSuccess, AdEvent::Fail);
    InterLoad();
  }

  virtual void InterOnShowSuscess() {
    AdsManager::SetStatus(AdType::Interstitial, AdEvent::Success, interPlacemenetName, interItemId);
    Report(onInterShowSuccess, AdEvent::Success);
  }

  virtual void InterOnClick() {
    if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->LogEvent(FEATURE_AD_INTER_CLICK{});
    AdsManager::SetStatus(AdType::Interstitial, AdEvent::Click, interPlacemenetName, interItemId);
  }

  virtual void InterOnClose() {
    AdsManager::SetStatus(AdType::Interstitial, AdEvent::Close, interPlacemenetName, interItemId);
    InterLoad();
    PauseApp(false);
  }

  // --- Banner ---
  virtual void InitBanner() = 0;
  virtual void LoadBanner() = 0;

  // --- Called just before the network is asked to show ---
  void RewardShow(AdCallback callback, const std::string& placementName, const std::string& itemId) {
    rewardEvent = AdEvent::Show;
    State().InterCountTry = 0;
    onRewardShowSuccess = std::move(callback);
    rewardPlacementName = placementName;
    rewardItemId = itemId;
    AdsManager::SetStatus(AdType::VideoReward, AdEvent::Show, placementName, itemId);
    PauseApp(true);
  }

  void InterShow(AdCallback callback, const std::string& placementName, const std::string& itemId) {
    onInterShowSuccess = std::move(callback);
    interPlacemenetName = placementName;
    interItemId = itemId;
    AdsManager::SetStatus(AdType::Interstitial, AdEvent::Show, placementName, itemId);
    PauseApp(true);
  }

  // Game time stands still while a full-screen advert is up.
  void PauseApp(bool pause) {
    if (engine::Engine* running = engine::Engine::TryGet()) running->clock().SetTimeScale(pause ? 0.0f : 1.0f);
  }

 protected:
  // Calls the pending callback with `event` and clears it (the slot is empty before it runs).
  static void Report(AdCallback& pending, AdEvent event) {
    AdCallback callback = std::move(pending);
    pending = nullptr;
    if (callback) callback(event);
  }
  static engine::Routine After(double gameSeconds, std::function<void()> action) {
    co_await engine::WaitSeconds(gameSeconds);
    action();
  }
};

}  // namespace lumora
