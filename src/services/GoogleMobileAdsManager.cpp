/*
 * Runs two kinds of advert on one SDK, each as a cycle of load, show and reload driven by the
 * SDK's callbacks. The app-open advert is held in aoaAd and is replaced after it closes or fails
 * to present; the interstitial is a fresh object for each load, with its pending "done" kept in
 * the class-wide state. Callbacks can arrive after the manager is gone, so they hold an
 * engine::Ref and check it before touching any member. RequestAndLoadInterstitialAd has to be
 * called once from outside to start the interstitial cycle, as Awake loads only the app-open
 * advert.
 */
#include "services/GoogleMobileAdsManager.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "model/PlayerData.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Services.h"
#include "services/AdsManager.h"
#include "services/AppsflyerHelper.h"
#include "services/FeatureRecord.h"
#include "services/FirebaseManager.h"

namespace lumora {
namespace {

using engine::Log;

engine::MobileAdsSdk& MobileAds() { return engine::Services::Get().mobileAds(); }
engine::LocalDateTime LocalNow() { return engine::Engine::Get().clock().localNow(); }

// An empty position still counts as set, so it is sent as an empty text and not left out.
void LogOpenApp(FEATURE_ADS_OPEN_APP::STATUS_RESULT status, const std::string& position) {
  FirebaseManager* analytics = FirebaseManager::Instance();
  if (!analytics) return;
  FEATURE_ADS_OPEN_APP record;
  record.AdsStatus = status;
  record.AdsPosition = position;
  analytics->LogEvent(record);
}

// Stream formatting keeps the log short: 64.0 prints as "64", where std::to_string would give
// "64.000000".
std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

GoogleMobileAdsManager* GoogleMobileAdsManager::Instance() {
  if (GoogleMobileAdsManager* live = State().instance.get()) return live;
  engine::Engine* running = engine::Engine::TryGet();
  if (!running || running->shuttingDown()) return nullptr;
  engine::GameObject::Create("GoogleMobileAdsManager")->AddComponent<GoogleMobileAdsManager>();
  // Read again after the creation, since it is Awake that registers the new manager.
  return State().instance.get();
}

// The action is taken by value so that it lives in the coroutine's frame through the wait; a
// reference could outlive its target.
engine::Routine GoogleMobileAdsManager::AfterRealtime(double seconds, std::function<void()> action) {
  co_await engine::WaitRealtime(seconds);
  action();
}

void GoogleMobileAdsManager::Awake() {
  State().instance = this;
  // The unit ids must be copied before LoadAOA, which reads AOA_UNIT_ID straight away.
  AOA_UNIT_ID = AOA_UNIT_ID_ANDROID;
  BACKFILL_UNIT_ID = BACKFILL_UNIT_ID_ANDROID;
  MobileAds().Initialize([] { Log::Info("[AOA] Mobile Ads initialized"); });
  LoadAOA(nullptr);
}

// --- App-open advert ------------------------------------------------------------------------

void GoogleMobileAdsManager::LoadAOA(std::function<void()> callback) {
  Log::Info("[AOA] start load: " + LocalNow().ToString());
  // Each load restarts this mark, from which ShowAOAIfAvailable logs the time to show.
  startLoad = LocalNow();
  engine::Ref<GoogleMobileAdsManager> self(this);
  MobileAds().LoadAppOpenAd(AOA_UNIT_ID, engine::MobileAdOrientation::Portrait, MobileAds().BuildDefaultRequest(),
                      [self, callback = std::move(callback)](std::shared_ptr<engine::MobileAppOpenAd> ad,
                                                             std::optional<engine::MobileAdError> error) {
                        GoogleMobileAdsManager* manager = self.get();
                        if (!manager) return;
                        // A failed load is not retried on a timer; the next show request that
                        // finds no advert starts another.
                        if (error || !ad) {
                          Log::Warning("Failed to load the ad. (reason: " + (error ? error->GetMessage() : "") + ")");
                          return;
                        }
                        manager->aoaAd = std::move(ad);
                        if (callback) callback();
                      });
}

void GoogleMobileAdsManager::ShowAOAIfAvailable(std::function<void()> callback) {
  // Missing player data counts as the switch being off.
  PlayerData* data = PlayerData::Current();
  if (!data || !data->GameConfig().isShowAOA) {
    if (callback) callback();
    return;
  }
  // The advert loaded here waits for a later request; it is not shown on arrival.
  if (!aoaAd) {
    LoadAOA(nullptr);
    return;
  }
  // Leaves callbackShowAds alone, so the advert on screen keeps its own callback.
  if (isShowingAd) return;

  engine::Ref<GoogleMobileAdsManager> self(this);
  aoaAd->OnAdFullScreenContentOpened = [self] {
    Log::Info("Displayed app open ad");
    if (GoogleMobileAdsManager* m = self.get()) m->isShowingAd = true;
  };
  aoaAd->OnAdImpressionRecorded = [self] {
    Log::Info("Recorded ad impression");
    GoogleMobileAdsManager* m = self.get();
    if (!m) return;
    LogOpenApp(FEATURE_ADS_OPEN_APP::STATUS_RESULT::_success, m->adsPosition);
    AppsflyerHelper::Log(AppsflyerHelper::eventId::af_ads_open_app);
    // Not cleared after the call, because the dismissal runs it again; callbacks passed in must
    // bear being run twice.
    if (m->callbackShowAds) m->callbackShowAds();
  };
  aoaAd->OnAdFullScreenContentClosed = [self] {
    Log::Info("Closed app open ad");
    GoogleMobileAdsManager* m = self.get();
    if (!m) return;
    // Dropped before the reload so that a used advert is not taken for a ready one.
    m->aoaAd = nullptr;
    m->isShowingAd = false;
    m->LoadAOA(nullptr);
    if (m->callbackShowAds) m->callbackShowAds();
  };
  aoaAd->OnAdFullScreenContentFailed = [self](const engine::MobileAdError& error) {
    Log::Warning("Failed to present the ad (reason: " + error.GetMessage() + ")");
    GoogleMobileAdsManager* m = self.get();
    if (!m) return;
    m->aoaAd = nullptr;
    m->LoadAOA(nullptr);
    LogOpenApp(FEATURE_ADS_OPEN_APP::STATUS_RESULT::_fail, m->adsPosition);
    if (m->callbackShowAds) m->callbackShowAds();
  };
  aoaAd->OnAdPaid = [](const engine::MobileAdValue& value) {
    Log::Info("Received paid event. (currency: " + value.currencyCode + ", value: " + Number(value.Value()));
  };
  aoaAd->Show();
  callbackShowAds = std::move(callback);
  Log::Info("[AOA] is show: " + LocalNow().ToString());
  // The two factors cancel, leaving seconds: a load begun at 100.0 and shown at 112.5 logs "12.5".
  Log::Info("[AOA] time to show: " + Number((LocalNow().seconds - startLoad.seconds) * 1000.0 * 0.001));
}

void GoogleMobileAdsManager::OnApplicationPause(bool paused) {
  if (paused) return;
  // Returns before isShowCheckAOA is touched, so that flag still holds for the following resume.
  if (skipNextResume) {
    skipNextResume = false;
    return;
  }
  if (!AdsManager::State().isShowCheckAOA) {
    // Set before the request, since the advert's handlers read it when they report the result.
    adsPosition = "application_pause";
    ShowAOAIfAvailable(nullptr);
  }
  // Cleared whether or not an advert was requested, so one setting of the flag suppresses a single
  // resume.
  AdsManager::State().isShowCheckAOA = false;
}

// --- Backfill interstitial ------------------------------------------------------------------

double GoogleMobileAdsManager::BackfillRetryDelay(int attempt) { return std::pow(2.0, std::min(6, attempt)); }

void GoogleMobileAdsManager::RequestAndLoadInterstitialAd() {
  // The old advert is released first; the handlers are then attached to the new one before LoadAd,
  // so that no event can be missed.
  DestroyInterstitialAd();
  interstitialAd = MobileAds().CreateInterstitial(BACKFILL_UNIT_ID);
  engine::Ref<GoogleMobileAdsManager> self(this);
  interstitialAd->OnAdLoaded = [self] {
    if (GoogleMobileAdsManager* m = self.get()) m->interstitialRetryAttempt = 0;
  };
  interstitialAd->OnAdFailedToLoad = [self](const engine::MobileAdError& error) {
    GoogleMobileAdsManager* m = self.get();
    if (!m) return;
    // Counted before the delay is worked out, so the first failure waits 2 s (2 to the power 1)
    // and not 1 s.
    ++m->interstitialRetryAttempt;
    const double delay = BackfillRetryDelay(m->interstitialRetryAttempt);
    Log::Warning("[AOA] backfill interstitial failed to load (" + error.GetMessage() + "); retrying in " +
                 Number(delay) + " s");
    m->StartRoutine(AfterRealtime(delay, [self] {
      if (GoogleMobileAdsManager* live = self.get()) live->RequestAndLoadInterstitialAd();
    }));
  };
  interstitialAd->OnAdClosed = [self] {
    GoogleMobileAdsManager* m = self.get();
    if (!m) return;
    // The exchange empties the slot before the call, so "done" runs once, and a new one stored by
    // a show started inside it is not wiped.
    if (std::function<void()> done = std::exchange(State().actionFullAds, nullptr)) {
      done();
      AdsManager::State().LastTimeShowAd = LocalNow();
    }
    // The pause lets this handler return before the reload destroys the advert that raised it.
    m->StartRoutine(AfterRealtime(0.5, [self] {
      if (GoogleMobileAdsManager* live = self.get()) live->RequestAndLoadInterstitialAd();
    }));
  };
  interstitialAd->OnAdFailedToShow = [self](const engine::MobileAdError&) {
    GoogleMobileAdsManager* m = self.get();
    if (!m) return;
    // The caller's flow goes on through "done" even though nothing was shown; actionFailed serves
    // only the not-ready case in ShowInterstitialAd.
    if (std::function<void()> done = std::exchange(State().actionFullAds, nullptr)) done();
    m->StartRoutine(AfterRealtime(0.5, [self] {
      if (GoogleMobileAdsManager* live = self.get()) live->RequestAndLoadInterstitialAd();
    }));
  };
  interstitialAd->LoadAd(MobileAds().BuildDefaultRequest());
}

void GoogleMobileAdsManager::ShowInterstitialAd(std::function<void()> actionDone, std::function<void()> actionFailed) {
  if (!InterstitialIsReady()) {
    if (actionFailed) actionFailed();
    return;
  }
  // Stored before Show so that the close and failure handlers find it.
  State().actionFullAds = std::move(actionDone);
  interstitialAd->Show();
}

void GoogleMobileAdsManager::DestroyInterstitialAd() {
  if (!interstitialAd) return;
  interstitialAd->Destroy();
  interstitialAd.reset();
}

}  // namespace lumora
