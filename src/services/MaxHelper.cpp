/*
 * Runs interstitials, rewarded videos and the banner through the mediation SDK. Init leads to
 * OnSdkInitialized, which starts the three formats at staggered delays; each format registers its
 * callbacks and then asks for its first advert. Loaded events refresh the ready flags in the
 * class-wide State, and WaitThenShow polls those flags before handing over to a DoNotWait method.
 * That method asks the SDK once more, so the flags only shorten the wait and never decide alone
 * that an advert is displayed. Revenue events of all three formats end in PaidImpression.
 */
#include "services/MaxHelper.h"

#include <exception>

#include "platform/log/Log.h"
#include "platform/services/AnalyticsSdk.h"
#include "platform/services/Services.h"

namespace lumora {
namespace {

using engine::Log;
using engine::MediationAdInfo;
using engine::MediationErrorInfo;

// Fetches the SDK from Services on each use, so no reference to it is kept between calls.
engine::MediationSdk& Mediation() { return engine::Services::Get().mediation(); }

}  // namespace

// --- Start-up -------------------------------------------------------------------------------

void MaxHelper::Init(bool isDebug) {
  // Set before the instance check, so that even the error below carries the prefix; the other
  // methods read the tag from State.
  State().TAG = "[MAX] ";
  MaxHelper* self = State().instance.get();
  if (!self) {
    Log::Error(State().TAG + "instance NULL");
    return;
  }
  // A std::exception from the calls below is logged and goes no further. The isInit flags are not
  // set here but in OnSdkInitialized, so returning from Init does not mean that adverts can be
  // requested.
  try {
    engine::Services& services = engine::Services::Get();
    services.RequestAdvertisingIdentifier([](const std::string& id, bool trackingEnabled, const std::string& error) {
      Log::Info("[MAX]: advertisingId " + id + " " + (trackingEnabled ? "True" : "False") + " " + error);
    });
    // The handler and the key must be in place before InitializeSdk: a ready report that came
    // before the handler was set would be lost, and no format would start.
    Mediation().SetOnSdkInitialized([isDebug] { OnSdkInitialized(isDebug); });
    Mediation().SetSdkKey(self->sdkKey);
    Mediation().InitializeSdk();
    Log::Info("[MAX]: Init start");
  } catch (const std::exception& e) {
    Log::Error(std::string("[MAX]: Init: ") + e.what());
  }
}

// Looks the instance up again, because time passes between Init and the SDK's report. Without an
// instance neither isInit flag is set and no format is started.
void MaxHelper::OnSdkInitialized(bool isDebug) {
  MaxHelper* self = State().instance.get();
  if (!self) return;
  self->isInit = true;
  AdsManager::State().isInit = true;
  // Banner first, then interstitials, then rewarded videos.
  self->StartRoutine(After(5, [self] { self->RewardInit(); }));
  // The three routines run side by side and each delay counts from this call, so the numbers
  // decide what comes first, not the order of these lines.
  self->StartRoutine(After(4, [self] { self->InterInit(); }));
  self->StartRoutine(After(3, [self] { self->InitBanner(); }));
  if (isDebug) {
    Mediation().ShowMediationDebugger();
    Mediation().SetVerboseLogging(true);
  }
}

// --- Interstitials --------------------------------------------------------------------------

void MaxHelper::InterInit() {
  // The callbacks find the component through State().instance instead of capturing `this`, so an
  // event that arrives when there is no instance is dropped rather than run on a dead object.
  engine::MediationSdk::InterstitialCallbacks cb;
  cb.onLoaded = [](const std::string&, const MediationAdInfo&) {
    if (MaxHelper* self = State().instance.get()) self->InterOnReady();
    // Stands outside the instance check: the load is counted in analytics even when there is no
    // component to mark ready.
    if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->LogEvent(FEATURE_AD_INTER_LOAD{});
  };
  cb.onLoadFailed = [](const std::string& unit, const MediationErrorInfo&) {
    if (MaxHelper* self = State().instance.get()) self->InterOnLoadFailed(unit);
  };
  cb.onDisplayed = [](const std::string&, const MediationAdInfo&) {
    if (MaxHelper* self = State().instance.get()) self->InterOnShowSuscess();
  };
  cb.onDisplayFailed = [](const std::string& unit, const MediationErrorInfo&, const MediationAdInfo&) {
    if (MaxHelper* self = State().instance.get()) self->InterOnLoadFailed(unit);  // counts as a load failure
  };
  cb.onClicked = [](const std::string&, const MediationAdInfo&) {
    if (MaxHelper* self = State().instance.get()) self->InterOnClick();
  };
  cb.onHidden = [](const std::string&, const MediationAdInfo&) {
    if (MaxHelper* self = State().instance.get()) self->InterOnClose();
  };
  cb.onRevenuePaid = [](const std::string&, const MediationAdInfo& info) { PaidImpression(info); };
  // Registered before InterLoad, so that the outcome of the very first load already reaches the
  // callbacks.
  Mediation().SetInterstitialCallbacks(std::move(cb));
  Log::Info("[MAX]: InterInit");
  InterLoad();
}

// Offline, this reports NotInternet and returns without a request or a retry of its own. Online,
// the Load status is reported even if an advert is already waiting and the SDK is not asked for
// another.
void MaxHelper::InterLoad() {
  if (!AdsManager::IsConnected()) {
    AdsManager::SetStatus(AdType::Interstitial, AdEvent::NotInternet, "", "");
    return;
  }
  AdsManager::SetStatus(AdType::Interstitial, AdEvent::Load, "", "");
  if (!Mediation().IsInterstitialReady(State().InterUnitId)) {
    Log::Info("[MAX]: InterLoad cuz not ready");
    Mediation().LoadInterstitial(State().InterUnitId);
  }
}

// Takes the flag from the SDK instead of assuming true, then clears the try counter, so that
// failures after a good load are counted from zero. A routine polling in WaitThenShow sees the new
// flag at its next quarter-second check.
void MaxHelper::InterOnReady() {
  State().InterIsReady = Mediation().IsInterstitialReady(State().InterUnitId);
  State().InterCountTry = 0;
  Log::Info(State().TAG + "InterOnReady " + (State().InterIsReady ? "True" : "False"));
}

// --- Rewarded videos ------------------------------------------------------------------------

void MaxHelper::RewardInit() {
  engine::MediationSdk::RewardedCallbacks cb;
  cb.onLoaded = [](const std::string& unit, const MediationAdInfo&) {
    Log::Info(State().TAG + "AdLoadedEvent: " + unit);
    if (MaxHelper* self = State().instance.get()) self->RewardOnReady();
  };
  cb.onLoadFailed = [](const std::string& unit, const MediationErrorInfo& error) {
    Log::Info(State().TAG + "AdLoadFailedEvent: " + unit);
    if (MaxHelper* self = State().instance.get()) self->RewardOnLoadFailed(unit, error.ToString());
  };
  cb.onDisplayFailed = [](const std::string& unit, const MediationErrorInfo& error, const MediationAdInfo&) {
    Log::Info(State().TAG + "AdFailedToDisplayEvent: " + unit);
    if (MaxHelper* self = State().instance.get()) self->RewardOnLoadFailed(unit, error.ToString());
  };
  // The network's own thread: touch nothing but the log and the handle taken here.
  cb.onReceivedReward = [self = engine::Ref<MaxHelper>(this), tag = State().TAG](
                            const std::string& unit, const engine::MediationReward&, const MediationAdInfo& info) {
    // The tag is a copy made at registration, so this thread does not have to read State().
    Log::Info(tag + "AdReceivedRewardEvent: " + unit);
    if (MaxHelper* live = self.get()) live->RewardOnShowSuscess(info.ToString());
  };
  cb.onHidden = [](const std::string& unit, const MediationAdInfo&) {
    Log::Info(State().TAG + "AdHiddenEvent: " + unit);
    // Hidden tells only that the advert was closed; an earned reward comes separately through
    // onReceivedReward.
    if (MaxHelper* self = State().instance.get()) self->RewardOnClose();
  };
  cb.onClicked = [](const std::string&, const MediationAdInfo&) {
    if (MaxHelper* self = State().instance.get()) self->RewardOnClick(std::nullopt);
  };
  cb.onRevenuePaid = [](const std::string&, const MediationAdInfo& info) { PaidImpression(info); };
  Mediation().SetRewardedCallbacks(std::move(cb));
  Log::Info("[MAX]: RewardInit");
  RewardLoad();
}

// The rewarded counterpart of InterLoad, with the same offline exit. The readiness test keeps
// repeated calls from requesting a second advert while one is waiting.
void MaxHelper::RewardLoad() {
  if (!AdsManager::IsConnected()) {
    AdsManager::SetStatus(AdType::VideoReward, AdEvent::NotInternet, "", "");
    return;
  }
  AdsManager::SetStatus(AdType::VideoReward, AdEvent::Load, "", "");
  if (!Mediation().IsRewardedAdReady(State().RewardUnitId)) Mediation().LoadRewardedAd(State().RewardUnitId);
}

// Works as InterOnReady does, on the rewarded flag and counter; the two formats share neither.
void MaxHelper::RewardOnReady() {
  State().RewardIsReady = Mediation().IsRewardedAdReady(State().RewardUnitId);
  State().RewardCountTry = 0;
  Log::Info(State().TAG + "RewardOnReady " + (State().RewardIsReady ? "True" : "False"));
}

// --- Showing --------------------------------------------------------------------------------

engine::Routine MaxHelper::WaitThenShow(bool rewarded, AdCallback callback, std::string placementName,
                                        std::string itemId, float waitAvaibale) {
  // The callback and both strings are parameters by value because the routine lives on after
  // ShowInterstitial or ShowRewarded has returned; references would dangle after the first
  // co_await.
  float remaining = waitAvaibale;
  // The flag is tested before each wait, so a ready advert or a wait of 0 or less costs no delay.
  // A wait of 0.6 goes 0.35, 0.10, -0.15 and gives up after three pauses, 0.75 s.
  while (!(rewarded ? State().RewardIsReady : State().InterIsReady) && remaining > 0) {
    remaining -= 0.25f;
    co_await engine::WaitSeconds(0.25);
  }
  // Reached both when the advert became ready and when time ran out; the DoNotWait method tells
  // the two apart and answers the callback in either case.
  if (rewarded)
    ShowRewardedDoNotWait(std::move(callback), placementName, itemId);
  else
    ShowInterstitialDoNotWait(std::move(callback), placementName, itemId);
}

void MaxHelper::ShowInterstitial(AdCallback callback, const std::string& placementName, const std::string& itemId,
                                 float waitAvaibale) {
  MaxHelper* self = State().instance.get();
  if (!self) {
    Log::Error(State().TAG + "instance NULL");
    return;
  }
  // The routine is started on the component, which is why an instance is required first.
  self->StartRoutine(WaitThenShow(false, std::move(callback), placementName, itemId, waitAvaibale));
}

void MaxHelper::ShowRewarded(AdCallback callback, const std::string& placementName, const std::string& itemId,
                             float waitAvaibale) {
  MaxHelper* self = State().instance.get();
  if (!self) {
    Log::Error(State().TAG + "instance NULL");
    return;
  }
  self->StartRoutine(WaitThenShow(true, std::move(callback), placementName, itemId, waitAvaibale));
}

void MaxHelper::ShowInterstitialDoNotWait(AdCallback callback, const std::string& placementName,
                                          const std::string& itemId) {
  MaxHelper* self = State().instance.get();
  if (!self) {
    if (callback) callback(AdEvent::Fail);
    Log::Error(State().TAG + "instance NULL");
    return;
  }
  // Asks the SDK rather than reading InterIsReady, since the flag dates from the last load event
  // and may be out of date.
  if (Mediation().IsInterstitialReady(State().InterUnitId)) {
    Log::Info(State().TAG + "ShowInterstitial -> Ready");
    // InterShow gets the callback and the names before the SDK is told to display, so they are
    // handed over by the time display events can arrive.
    self->InterShow(std::move(callback), placementName, itemId);
    Mediation().ShowInterstitial(State().InterUnitId, placementName);
    return;
  }
  Log::Error(State().TAG + "ShowInterstitial -> Not Ready");
  AdsManager::SetStatus(AdType::Interstitial, AdEvent::NotAvailable, placementName, itemId);
  // The callback was not moved on this path, so it can still be called. The caller gets its answer
  // before the new load starts, and clearing the counter first gives that load a fresh run of
  // tries.
  if (callback) callback(AdEvent::NotAvailable);
  State().InterCountTry = 0;
  self->InterLoad();
}

void MaxHelper::ShowRewardedDoNotWait(AdCallback callback, const std::string& placementName,
                                      const std::string& itemId) {
  MaxHelper* self = State().instance.get();
  if (!self) {
    Log::Error(State().TAG + "instance NULL");
    return;
  }
  if (Mediation().IsRewardedAdReady(State().RewardUnitId)) {
    Log::Info(State().TAG + "ShowRewarded -> Ready");
    // Same order as for interstitials: hand over the callback first, then display, because the
    // reward may be reported from another thread.
    self->RewardShow(std::move(callback), placementName, itemId);
    Mediation().ShowRewardedAd(State().RewardUnitId, placementName);
    return;
  }
  Log::Error(State().TAG + "ShowRewarded -> Not Ready");
  AdsManager::SetStatus(AdType::VideoReward, AdEvent::NotAvailable, placementName, itemId);
  if (callback) callback(AdEvent::NotAvailable);
  // Cleared before RewardLoad, so that tries used up by earlier failures do not count against the
  // load this request starts.
  State().RewardCountTry = 0;
  self->RewardLoad();
}

// --- Banner ---------------------------------------------------------------------------------

void MaxHelper::InitBanner() {
  // Revenue is the one banner event handled; the banner has no ready flag and no show request to
  // answer.
  Mediation().SetBannerCallbacks({[](const std::string&, const MediationAdInfo& info) { PaidImpression(info); }});
  Log::Info(State().TAG + "BannerInit");
  LoadBanner();
}

// Creates the banner and shows it in one go, without waiting for content. Offline nothing is
// created, and a later call is needed to get a banner.
void MaxHelper::LoadBanner() {
  if (!AdsManager::IsConnected()) {
    AdsManager::SetStatus(AdType::Banner, AdEvent::NotInternet, "", "");
    return;
  }
  AdsManager::SetStatus(AdType::Banner, AdEvent::Load, "", "");
  Log::Info(State().TAG + "CreateBanner");
  // Set before CreateBanner, so that the banner is created with the parameter already in effect.
  Mediation().SetBannerExtraParameter(State().BannerUnitId, "adaptive_banner", "false");
  Mediation().CreateBanner(State().BannerUnitId, engine::MediationBannerPosition::BottomCenter);
  Mediation().SetBannerBackgroundColor(State().BannerUnitId, {0, 0, 0, 1});
  Mediation().ShowBanner(State().BannerUnitId);
  FirebaseManager::LogEvent("show_ads_banner");
}

void MaxHelper::DestroyBaner() { Mediation().DestroyBanner(State().BannerUnitId); }

// --- Paid impressions -----------------------------------------------------------------------

void MaxHelper::PaidImpression(const MediationAdInfo& info) {
  // The string views point into `info`, which must stay alive until both LogEvent calls return.
  // Revenue is passed on unconverted and labelled USD: 0.004 is sent as value 0.004 in each event,
  // so a report that adds up both events would count 0.008.
  const engine::AnalyticsParameter parameters[] = {
      {"ad_platform", std::string_view("AppLovin")},
      {"ad_source", std::string_view(info.networkName)},
      {"ad_unit_name", std::string_view(info.adUnitIdentifier)},
      {"ad_format", std::string_view(info.adFormat)},
      {"value", info.revenue},
      {"currency", std::string_view("USD")},
  };
  engine::AnalyticsSdk& analytics = engine::Services::Get().analytics();
  analytics.LogEvent("ad_impression", parameters);
  analytics.LogEvent("ad_impression_abi", parameters);
}

}  // namespace lumora
