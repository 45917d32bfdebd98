#pragma once
// App-open adverts and the backfill interstitial, through the second advertising SDK.
//
// App-open advert: loaded at creation and again after each showing; shown over the splash at
// launch (the screen flow sets adsPosition "open_app" and passes a callback that hides the
// splash) and on every return from the background ("application_pause"), except the first
// resume after creation and the one right after the game opened its own advert
// (AdsManager::State().isShowCheckAOA, consumed here). With GameConfig::isShowAOA off, a show request
// runs its callback at once and shows nothing. The callback runs at the impression and again
// at the dismissal (or once at a presentation failure).
//
// Backfill interstitial: shown by the HUD when the main network has none loaded. A failed load
// retries after 2, 4, 8, 16, 32, 64 s, then every 64 s (real time), and a load resets the
// back-off; after a close (which restarts AdsManager's interstitial interval) or a failure to
// show it reloads after 0.5 s. It does not freeze the game's time scale.
//
// The manager registered last is the instance; Instance() makes one when there is none.

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "platform/services/MobileAdsSdk.h"
#include "platform/time/Clock.h"

namespace lumora {

class GoogleMobileAdsManager;

// The class-wide state of GoogleMobileAdsManager, one per run of the game (engine::ClassState).
struct GoogleMobileAdsManagerState {
  engine::Ref<GoogleMobileAdsManager> instance;
  std::function<void()> actionFullAds;  // the backfill interstitial's pending "done"
};

class GoogleMobileAdsManager : public engine::Component {
 public:
  // --- Settings (scene data) ---
  std::string AOA_UNIT_ID_ANDROID;
  std::string AOA_UNIT_ID_IOS;  // not read by this build
  std::string BACKFILL_UNIT_ID_ANDROID;
  std::string BACKFILL_UNIT_ID_IOS;  // not read by this build

  // --- State ---
  std::string AOA_UNIT_ID;
  std::string BACKFILL_UNIT_ID;
  std::shared_ptr<engine::MobileAppOpenAd> aoaAd;  // present: an app-open advert is ready
  bool isShowingAd = false;
  std::string adsPosition;  // "open_app" or "application_pause"
  engine::LocalDateTime startLoad{};
  std::function<void()> callbackShowAds;
  bool skipNextResume = true;  // the next return from the background is ignored
  std::shared_ptr<engine::MobileInterstitialAd> interstitialAd;
  int interstitialRetryAttempt = 0;
  static GoogleMobileAdsManagerState& State() { return engine::ClassState<GoogleMobileAdsManagerState>(); }

  // The registered manager, made on first use when there is none (nullptr while the engine
  // shuts down).
  static GoogleMobileAdsManager* Instance();

  bool IsAOAAdAvailable() const { return aoaAd != nullptr; }
  void LoadAOA(std::function<void()> callback);
  void ShowAOAIfAvailable(std::function<void()> callback);
  bool InterstitialIsReady() const { return interstitialAd && interstitialAd->IsLoaded(); }
  void RequestAndLoadInterstitialAd();
  void ShowInterstitialAd(std::function<void()> actionDone, std::function<void()> actionFailed);
  void DestroyInterstitialAd();

  // Seconds the backfill waits before its next load after `attempt` failures in a row.
  static double BackfillRetryDelay(int attempt);

  void Awake() override;
  void OnApplicationPause(bool paused) override;
  std::string TypeName() const override { return "GoogleMobileAdsManager"; }

 private:
  static engine::Routine AfterRealtime(double seconds, std::function<void()> action);
};

}  // namespace lumora
