/*
 * Decides whether an advert request may go ahead and passes it to the adapter of the selected
 * network. A request runs through the checks for manager, timing or connection, and readiness; a
 * refused one is answered here through its callback, and an accepted one hands the callback to the
 * adapter. Adapters report back through SetStatus, which stores the latest status, moves the time
 * that the interstitial rule reads, and notifies listeners. The class-wide State ties these steps
 * together, so the operations are static and look up the current manager on each call.
 */
#include "services/AdsManager.h"

#include <exception>

#include "model/PlayerData.h"
#include "model/LevelServices.h"
#include "platform/log/Log.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Engine.h"
#include "platform/services/Network.h"
#include "services/AppsflyerHelper.h"
#include "services/FirebaseManager.h"
#include "services/GoogleMobileAdsManager.h"
#include "services/IronHelper.h"
#include "services/MaxHelper.h"

namespace lumora {
namespace {

using engine::Log;

constexpr const char* kNull = "[AdsManager] NULL";

engine::LocalDateTime Now() { return engine::Engine::Get().clock().localNow(); }

// An empty callback is allowed: calling an empty std::function would throw, so it is tested first.
void Report(const AdCallback& callback, AdEvent event) {
  if (callback) callback(event);
}

void NotImplemented(const char* what) {
  Log::Error(std::string("[AdsManager] ") + what + " is not implemented for ADMOD");
}

}  // namespace

// --- Lifecycle ------------------------------------------------------------------------------

void AdsManager::Awake() {
  State().instance = this;
  // Registered under this component as the key, which lets OnDestroy remove exactly this handler.
  PlayerData::OnDataLoaded.Add([] { OnGameDataLoaded(); }, this);
  State().LastTimeShowAd = Now();
  // The makeover level asks its own hooks whether an interstitial is due and ready.
  LevelServices::State().isTimeToShowAds = [] { return IsTimeToShowAds(); };
  LevelServices::State().interstitialIsReady = [] { return InterstitialIsReady(); };
  // The backfill manager is looked up on each call, so it may be created after this one; until it
  // exists the answer is false.
  LevelServices::State().backfillInterstitialIsReady = [] {
    const GoogleMobileAdsManager* backfill = GoogleMobileAdsManager::State().instance.get();
    return backfill && backfill->InterstitialIsReady();
  };
}

void AdsManager::Start() {
  if (engine::Button* button = interstitialButton.get()) button->onClick.AddListener([] { TestInterstitial(); });
  if (engine::Button* button = videoRewarded.get()) button->onClick.AddListener([] { TestVideoReward(); });
  // isInit belongs to the run, not to the component, so a manager created after the network is
  // ready does not start it again.
  if (initAtStart && IsConnected() && !State().isInit) Init();
}

void AdsManager::OnDestroy() {
  PlayerData::OnDataLoaded.Remove(this);
  // Clears the reference only if it still points here; a newer manager whose Awake has already
  // replaced it stays registered.
  if (State().instance.get() == this) State().instance.reset();
}

void AdsManager::OnGameDataLoaded() {
  AdsManager* self = State().instance.get();
  // With initAtStart set, starting the network is the job of Start, so this handler leaves it
  // alone.
  if (!self || self->initAtStart) return;
  if (!IsConnected())
    FirebaseManager::LogEvent("no_internet");
  else if (!State().isInit)
    Init();
}

AdMobile AdsManager::AdNetwork() {
  AdsManager* self = State().instance.get();
  // Without a manager the answer falls back to MAX, the same value as the default of adNetWork.
  return self ? self->adNetWork : AdMobile::MAX;
}

void AdsManager::Init() {
  AdsManager* self = State().instance.get();
  if (!self) {
    Log::Error(kNull);
    return;
  }
  switch (self->adNetWork) {
    case AdMobile::ADMOD:
      NotImplemented("Init");
      return;
    case AdMobile::IRONSOURCE:
      IronHelper::Init(false);
      State().isInit = true;
      return;
    case AdMobile::MAX:
      // isInit stays false through the delay and the SDK's own start, so it cannot stop a second
      // Init in that time; this separate flag does.
      if (State().maxInitStarted) return;  // already on its way
      State().maxInitStarted = true;
      self->StartRoutine(InitMaxAfterDelay());
      return;
  }
}

engine::Routine AdsManager::InitMaxAfterDelay() {
  co_await engine::WaitSeconds(2);
  MaxHelper::Init(false);  // the adapter sets isInit once its SDK reports ready
}

// --- Timing and readiness -------------------------------------------------------------------

bool AdsManager::IsTimeToShowAds() {
  PlayerData* data = PlayerData::Current();
  // Until the player data is loaded the interval is unknown, so no interstitial is due and
  // ShowInterstitial answers NotTimeToShow.
  if (!data || !data->HasGameData()) return false;
  // The comparison is strict: with a last advert at 12:00:00 and an interval of 30, a check at
  // exactly 12:00:30 still fails and any later moment passes.
  if (State().LastTimeShowAd.AddSeconds(data->GameConfig().timePlayToShowAds) < Now()) {
    Log::Info("Time to show Ads!");
    return true;
  }
  Log::Info("Not time to show Ads!");
  return false;
}

bool AdsManager::InterstitialIsReady() {
  switch (AdNetwork()) {
    case AdMobile::ADMOD:
      return false;
    case AdMobile::IRONSOURCE:
      return AdsBase<IronHelper>::State().InterIsReady;
    case AdMobile::MAX:
      if (AdsBase<MaxHelper>::State().InterIsReady) return true;
      // Asking about readiness also requests a load, so a later check may succeed. The answer for
      // this call stays false even so.
      InterLoad();
      return false;
  }
  return false;
}

bool AdsManager::VideoRewaredIsReady() {
  // Comes before the network is looked at, so in this mode even ADMOD reads as ready.
  if (State().inEditor) return true;
  switch (AdNetwork()) {
    case AdMobile::ADMOD:
      return false;
    case AdMobile::IRONSOURCE:
      return AdsBase<IronHelper>::State().RewardIsReady;
    case AdMobile::MAX:
      if (AdsBase<MaxHelper>::State().RewardIsReady) return true;
      RewardLoad();
      return false;
  }
  return false;
}

void AdsManager::InterLoad() {
  // Does nothing until the SDK has reported ready, which makes it harmless for readiness checks to
  // call this early. For IRONSOURCE no load is requested from here.
  if (AdNetwork() != AdMobile::MAX || !State().isInit) return;
  if (MaxHelper* max = MaxHelper::State().instance.get()) max->InterLoad();
}

void AdsManager::RewardLoad() {
  if (AdNetwork() != AdMobile::MAX || !State().isInit) return;
  if (MaxHelper* max = MaxHelper::State().instance.get()) max->RewardLoad();
}

bool AdsManager::IsConnected() {
  const engine::NetworkReachability r = engine::Network::Reachability();
  return r == engine::NetworkReachability::ViaCarrier || r == engine::NetworkReachability::ViaLocalArea;
}

// --- Showing --------------------------------------------------------------------------------

void AdsManager::ShowInterstitial(AdCallback onSuccess, const std::string& placementName, const std::string& itemId) {
  // Set ahead of every check, so a callback run by one of the early returns already finds it true.
  State().isAdShowing = true;
  AdsManager* self = State().instance.get();
  if (!self) {
    Log::Error(kNull);
    Report(onSuccess, AdEvent::NotAvailable);
    return;
  }
  if (!IsTimeToShowAds()) {
    Report(onSuccess, AdEvent::NotTimeToShow);
    return;
  }
  // Logged once the timing rule passes, whether or not an advert is loaded, while the second event
  // below needs a loaded one. Ten due requests with seven loaded adverts raise the counts by 10
  // and 7.
  AppsflyerHelper::Log(AppsflyerHelper::eventId::af_inters_logicgame);
  if (!InterstitialIsReady()) {
    Report(onSuccess, AdEvent::NotAvailable);
    SetStatus(AdType::Interstitial, AdEvent::NotAvailable, placementName, itemId);
    return;
  }
  AppsflyerHelper::Log(AppsflyerHelper::eventId::af_inters_successfullyloaded);
  ShowNoticeOnLoading();
  switch (self->adNetWork) {
    case AdMobile::ADMOD:
      NotImplemented("ShowInterstitial");
      return;
    case AdMobile::IRONSOURCE:
      // Must be set before the adapter call, since it marks that the game itself is opening the
      // advert.
      State().isShowCheckAOA = true;
      IronHelper::ShowInterstitial(std::move(onSuccess), placementName, itemId, 1);
      return;
    case AdMobile::MAX:
      State().isShowCheckAOA = true;
      MaxHelper::ShowInterstitial(std::move(onSuccess), placementName, itemId, 1);
      return;
  }
}

void AdsManager::ShowVideoReward(AdCallback onSuccess, const std::string& placementName, const std::string& itemId) {
  AdsManager* self = State().instance.get();
  if (!self) {
    Log::Error(kNull);
    Report(onSuccess, AdEvent::NotAvailable);
    return;
  }
  if (!IsConnected()) {
    Log::Info("Connection Error - Failed to connect to server. Please check your internet connection and try again!");
    // Listeners hear the status before the caller's callback runs, the reverse of the order in
    // ShowInterstitial when nothing is loaded.
    SetStatus(AdType::VideoReward, AdEvent::NotInternet, placementName, itemId);
    Report(onSuccess, AdEvent::NotInternet);
    return;
  }
  AppsflyerHelper::Log(AppsflyerHelper::eventId::af_rewarded_logicgame);
  // An unready video does not end the request. The check has already asked MAX for a load, and the
  // adapter still gets the request with its three-second wait, so a video arriving in that time
  // can be used. Only the loaded event and the notice are skipped.
  if (VideoRewaredIsReady()) {
    AppsflyerHelper::Log(AppsflyerHelper::eventId::af_rewarded_successfullyloaded);
    ShowNoticeOnLoading();
  }
  switch (self->adNetWork) {
    case AdMobile::ADMOD:
      NotImplemented("ShowVideoReward");
      return;
    case AdMobile::IRONSOURCE:
      State().isShowCheckAOA = true;
      IronHelper::ShowRewarded(std::move(onSuccess), placementName, itemId, 3);
      return;
    case AdMobile::MAX:
      State().isShowCheckAOA = true;
      MaxHelper::ShowRewarded(std::move(onSuccess), placementName, itemId, 3);
      return;
  }
}

// --- Status ---------------------------------------------------------------------------------

void AdsManager::SetStatus(AdType adType, AdEvent adEvent, const std::string& placementName,
                           const std::string& itemId) {
  // Without a manager the report is dropped whole: no state changes, no listener runs and nothing
  // is logged.
  if (!State().instance) return;
  State().currentType = adType;
  State().currentEvent = adEvent;
  State().currentPlacement = placementName;
  State().currentItem = itemId;
  // The advert type is not tested, so a rewarded video also postpones the next interstitial. When
  // Success comes at 12:00:00 and Close at 12:00:25, the interval counts from 12:00:25.
  if (adEvent == AdEvent::Close || adEvent == AdEvent::Success) State().LastTimeShowAd = Now();
  // Raised after the state is written, so a handler that reads State() sees the status it is being
  // told about.
  OnStateChanged.Raise(adType, adEvent, placementName, itemId);
  Log::Info(std::string(ToString(adType)) + " " + ToString(adEvent) + " " + placementName + " " + itemId);
}

void AdsManager::ShowNoticeOnLoading() {
  try {
    Log::Info("Time to show ads... please wait!");
  } catch (const std::exception& e) {
    Log::Error(std::string("[AdsManager] ShowNoticeOnLoading: ") + e.what());
  }
}

// Only three outcomes have a message; others, such as NotTimeToShow or Cancel, pass silently.
void AdsManager::ShowNoticeOnFail(AdEvent adEvent) {
  try {
    switch (adEvent) {
      case AdEvent::Fail:
        Log::Error("Something wrong, please try again...!");
        break;
      case AdEvent::NotAvailable:
        Log::Error("Video not ready, please try again...!");
        break;
      case AdEvent::NotInternet:
        Log::Error("Please check your internet connection...!");
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("[AdsManager] ShowNoticeOnFail: ") + e.what());
  }
}

void AdsManager::DestroyBanner() {
  switch (AdNetwork()) {
    case AdMobile::ADMOD:
      NotImplemented("DestroyBanner");
      return;
    case AdMobile::MAX:
      MaxHelper::DestroyBaner();
      return;
    case AdMobile::IRONSOURCE:
      return;
  }
}

// --- Developer checks -----------------------------------------------------------------------

void AdsManager::TestInterstitial() {
  // A date far in the past makes the timing rule pass once player data is loaded. The real time is
  // not restored: interstitials stay due until the next Close or Success status.
  State().LastTimeShowAd = engine::LocalDateTime::FromParts(1999, 1, 1);
  ShowInterstitial([](AdEvent e) { Log::Info(std::string("Test Interstitial: ") + ToString(e)); },
                   "TestInterstitialName", "TestInterstitialId");
}

void AdsManager::TestVideoReward() {
  State().LastTimeShowAd = engine::LocalDateTime::FromParts(1999, 1, 1);
  ShowVideoReward([](AdEvent e) { Log::Info(std::string("Test VideoReward: ") + ToString(e)); }, "TestVideoRewardName",
                  "TestVideoRewardId");
}

}  // namespace lumora
