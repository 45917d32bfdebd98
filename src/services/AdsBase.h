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
  static inline engine::Ref<AdsBase<T>> Instance;
  static inline engine::Ref<T> instance;
  static inline std::string TAG = "[ADS] ";
  static inline std::string AppKeyId = "UnSupport";
  static inline std::string InterUnitId;
  static inline std::string RewardUnitId;
  static inline std::string BannerUnitId;
  static inline bool InterIsReady = false;
  static inline bool RewardIsReady = false;
  static inline int InterCountTry = 0;
  static inline int RewardCountTry = 0;
  static inline int BannerCountTry = 0;

  // --- Creation ---
  void Awake() override {
    EnsureResetHook();
    AppKeyId = appIdANDROID;
    InterUnitId = interIdANDROID;
    RewardUnitId = rewardIdANDROID;
    BannerUnitId = bannerIdANDROID;
    Instance = this;
    instance = static_cast<T*>(this);
  }

  // --- Rewarded videos ---
  virtual void RewardInit() = 0;
  virtual void RewardLoad() = 0;
  virtual void RewardOnReady() = 0;

  virtual void RewardOnLoadFailed(const std::string& unit, const std::optional<std::string>& error) {
    AdsManager::SetStatus(AdType::VideoReward, AdEvent::Fail, rewardPlacementName, rewardItemId);
    RewardIsReady = false;
    PauseApp(false);
    Report(onRewardShowSuccess, AdEvent::Fail);
    if (RewardCountTry >= rewardCountMax) return;
    if (error)
      engine::Log::Error(TAG + "RewardOnLoadFailed " + unit + " rewardIsReady: " + (RewardIsReady ? "True" : "False") +
                         " " + *error + " re-trying in 3 seconds count " + std::to_string(RewardCountTry) + "/" +
                         std::to_string(rewardCountMax));
    ++RewardCountTry;
    StartRoutine(After(3, [this] { RewardLoad(); }));
  }

  virtual void RewardOnShowFailed(const std::optional<std::string>& /*error*/) {
    AdsManager::SetStatus(AdType::VideoReward, AdEvent::Fail, rewardPlacementName, rewardItemId);
    RewardIsReady = false;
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
    InterIsReady = false;
    PauseApp(false);
    Report(onInterShowSuccess, AdEvent::Fail);
    if (InterCountTry >= interCountMax) return;
    if (error)
      engine::Log::Error(TAG + "InterOnLoadFailed " + *error + " re-trying in 3 seconds " +
                         std::to_string(InterCountTry) + "/" + std::to_string(interCountMax));
    ++InterCountTry;
    StartRoutine(After(3, [this] { InterLoad(); }));
  }

  virtual void InterOnShowFailed(const std::optional<std::string>& /*error*/) {
    AdsManager::SetStatus(AdType::Interstitial, AdEvent::Fail, interPlacemenetName, interItemId);
    InterIsReady = false;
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
    InterCountTry = 0;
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

 protected:
  // Every new engine starts the class-wide state afresh (installed on first use).
  static void EnsureResetHook() {
    static const bool added = [] {
      engine::Engine::AddCreatedHook([](engine::Engine&) {
        Instance.reset();
        instance.reset();
        TAG = "[ADS] ";
        AppKeyId = "UnSupport";
        InterUnitId.clear();
        RewardUnitId.clear();
        BannerUnitId.clear();
        InterIsReady = RewardIsReady = false;
        InterCountTry = RewardCountTry = BannerCountTry = 0;
      });
      return true;
    }();
    (void)added;
  }
};

}  // namespace lumora
