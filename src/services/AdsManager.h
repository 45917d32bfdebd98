#pragma once
// The one entry point through which the game asks for full-screen adverts. It picks one
// network for the run (adNetWork), starts its adapter, applies the interstitial timing rule,
// routes show requests and keeps the last advert status every adapter reports:
//
//   if (AdsManager::IsTimeToShowAds() && AdsManager::InterstitialIsReady())
//     AdsManager::ShowInterstitial([](AdEvent e) { ... }, "ingame", "12");
//   AdsManager::ShowVideoReward([](AdEvent e) { if (e == AdEvent::Success) Unlock(); }, "unlock", "12");
//
// Timing: an interstitial may show only when LastTimeShowAd + GameConfig::timePlayToShowAds is
// strictly earlier than now (local date-time of the engine's clock). LastTimeShowAd starts when
// the manager is created and moves on with every Close or Success status of any advert, and
// when a backfill interstitial closes.
//
// What a show request reports, in order:
//   ShowInterstitial: no manager -> NotAvailable; too early -> NotTimeToShow; nothing loaded ->
//     NotAvailable, then the status NotAvailable; else the adapter reports Success (displayed),
//     Fail or NotAvailable after its one-second wait.
//   ShowVideoReward: no manager -> NotAvailable; offline -> status NotInternet, then
//     NotInternet; else the adapter reports Success (reward earned), Fail or NotAvailable after
//     its three-second wait.
// With ADMOD selected nothing is implemented: nothing is ever ready (an interstitial request
// reports NotAvailable), and what would need the network logs an error (a rewarded request
// never reports).
//
// isInit turns true when the network is ready: for MAX when its SDK reports that it started
// (two seconds after Init, plus the SDK's own start), for IRONSOURCE at once. Main thread.

#include <string>

#include "core/Notification.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "platform/time/Clock.h"
#include "platform/ui/Button.h"
#include "services/AdEnums.h"

namespace lumora {

class AdsManager;

// The class-wide state of AdsManager, one per run of the game (engine::ClassState): it belongs
// to the run even when no manager was ever created in it (an adapter may set isInit).
struct AdsManagerState {
  engine::Ref<AdsManager> instance;
  bool isInit = false;
  engine::LocalDateTime LastTimeShowAd{};
  bool isShowCheckAOA = false;  // set just before the game opens a network advert
  bool isAdShowing = false;     // set by ShowInterstitial; the caller's handler clears it
  AdType currentType = AdType::Interstitial;
  AdEvent currentEvent = AdEvent::Load;
  std::string currentPlacement;
  std::string currentItem;
  // A developer build standing in for the engine's editor: rewarded videos always read ready
  // and the IRONSOURCE adapter reports Success at once. Off in every real build.
  bool inEditor = false;
  bool maxInitStarted = false;  // Init already on its way for MAX
};

class AdsManager : public engine::Component {
 public:
  // --- Settings (scene data) ---
  AdMobile adNetWork = AdMobile::MAX;
  bool initAtStart = true;                         // start the network at the first frame, not after the data loads
  engine::Ref<engine::Button> interstitialButton;  // developer checks, optional
  engine::Ref<engine::Button> videoRewarded;

  // --- Class-wide state ---
  static AdsManagerState& State() { return engine::ClassState<AdsManagerState>(); }
  // Raised on every SetStatus with (type, event, placement, item); the handlers belong to the
  // running engine.
  static inline Notification<AdType, AdEvent, std::string, std::string> OnStateChanged{"AdsManager.OnStateChanged"};

  // --- Operations ---
  static AdMobile AdNetwork();
  static void Init();
  static bool IsTimeToShowAds();
  static bool InterstitialIsReady();  // MAX: also asks for a load when not ready
  static bool VideoRewaredIsReady();  // MAX: also asks for a load when not ready
  static void InterLoad();
  static void RewardLoad();
  static void ShowInterstitial(AdCallback onSuccess, const std::string& placementName, const std::string& itemId);
  static void ShowVideoReward(AdCallback onSuccess, const std::string& placementName = "",
                              const std::string& itemId = "");
  static void SetStatus(AdType adType, AdEvent adEvent, const std::string& placementName = "",
                        const std::string& itemId = "");
  static bool IsConnected();
  static void ShowNoticeOnLoading();
  static void ShowNoticeOnFail(AdEvent adEvent);
  static void DestroyBanner();
  static void TestInterstitial();
  static void TestVideoReward();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "AdsManager"; }

 private:
  static engine::Routine InitMaxAfterDelay();
  static void OnGameDataLoaded();
};

}  // namespace lumora
