/*
 * Drives the splash, the main screens and the popups from bus events, with a few timed steps of
 * its own. Loaded data starts three things side by side: the delayed home screen, the loading bar
 * advanced in Update, and the routine that tries an app-open advert. They meet in HideSplash,
 * where aoaIsShowing lets the advert hold the splash after the bar is full. firstSplash keeps
 * level events from touching the launch splash until it has ended.
 */
#include "screens/GameUIManager.h"

#include <algorithm>
#include <any>

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "core/EventDispatcherExtension.h"
#include "data/DataManager.h"
#include "model/GameConfig.h"
#include "data/StagesAsset.h"
#include "model/Util.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Preferences.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweens.h"
#include "screens/UIHome.h"
#include "screens/UIPopupRate.h"
#include "screens/UISplash.h"
#include "services/AdsManager.h"
#include "services/FirebaseManager.h"
#include "services/GoogleMobileAdsManager.h"
#include "ui/UIAnimation.h"
#include "ui/UICore.h"

namespace lumora {

namespace {

constexpr float kLevelSplashSeconds = 2;

// The same handler object for registering and for removing.
template <auto Method>
EventCallback Listener(GameUIManager* self) {
  return EventCallback::Bind<Method>(self);
}

}  // namespace

// --- Lifecycle ---

void GameUIManager::Awake() {
  DataManager::OnDataLoaded.Add([this] { OnDataLoaded(); }, this);
}

void GameUIManager::OnEnable() { SetListeners(true); }
void GameUIManager::OnDisable() { SetListeners(false); }

// One table serves both directions, so what is registered is also what gets removed. Removal uses
// TryGetInstance because the bus may already be gone at shutdown.
void GameUIManager::SetListeners(bool on) {
  EventDispatcher* bus = on ? &EventDispatcher::Instance() : EventDispatcher::TryGetInstance();
  if (!bus) return;
  const std::pair<EventID, EventCallback> handlers[] = {
      {EventID::ShowHome, Listener<&GameUIManager::OnShowHome>(this)},
      {EventID::HideHome, Listener<&GameUIManager::OnHideHome>(this)},
      {EventID::ShowListLevel, Listener<&GameUIManager::OnShowListLevel>(this)},
      {EventID::HideListLevel, Listener<&GameUIManager::OnHideListLevel>(this)},
      {EventID::ShowSetting, Listener<&GameUIManager::OnShowSetting>(this)},
      {EventID::HideSetting, Listener<&GameUIManager::OnHideSetting>(this)},
      {EventID::ShowLanguage, Listener<&GameUIManager::OnShowLanguage>(this)},
      {EventID::HideLanguage, Listener<&GameUIManager::OnHideLanguage>(this)},
      {EventID::InitLevel, Listener<&GameUIManager::OnInitLevel>(this)},
      {EventID::WinLevel, Listener<&GameUIManager::OnWinLevel>(this)},
      {EventID::InternetConnection, Listener<&GameUIManager::OnInternetConnection>(this)},
      {EventID::ShowSplash, Listener<&GameUIManager::OnShowSplash>(this)},
      {EventID::HideSplash, Listener<&GameUIManager::OnHideSplash>(this)},
  };
  for (const auto& [id, handler] : handlers) {
    if (on)
      bus->RegisterListener(id, handler, EventType::Normal);
    else
      bus->RemoveListener(id, handler);
  }
}

// --- Launch ---

void GameUIManager::OnDataLoaded() {
  // The delayed call holds a reference and tests it when it fires, since this component may be
  // gone by then. Its target is this object, which lets SkipStartSplash cancel it.
  const engine::Ref<GameUIManager> self(this);
  engine::Tweens::DelayedCall(1.0f, [self] {
    if (GameUIManager* live = self.get()) EventDispatcherExtension::PostEvent(live, EventID::ShowHome);
  }).SetTarget(this);

  DataManager* data = DataManager::TryGetInstance();
  countdownCheckInternet = data ? data->GameConfig().levelCountdown : GameConfig{}.levelCountdown;

  engine::Preferences& prefs = engine::Preferences::Get();
  // A missing key reads as 1 and so counts as the first launch; 0 is then saved for later ones.
  const bool firstOpen = prefs.GetInt(kFirstOpenKey, 1) == 1;
  prefs.SetInt(kFirstOpenKey, 0);
  prefs.Save();
  totalLoadTime = firstOpen ? 5.0f : 4.0f;
  // The advert is tried one second before the bar fills: 4 of 5 seconds, or 3 of 4.
  const float advertWait = firstOpen ? 4.0f : 3.0f;

  isSplashLoading = true;
  StartRoutine(AppOpenRoutine(advertWait));
}

void GameUIManager::Update() {
  if (!isSplashLoading) return;
  const float dt = engine::Engine::Get().clock().deltaTime();
  // Progress is a share of the total: a 0.02 s frame of a 4 s bar adds 0.005. A total of zero or
  // less fills the bar at once.
  time += totalLoadTime > 0 ? dt / totalLoadTime : 1.0f;
  const float percent = minPercent + (maxPercent - minPercent) * std::clamp(time, 0.0f, 1.0f);
  if (UISplash* splash = uiSplash.get()) splash->Setpercent(percent);
  // The code below runs only with a full bar, so maxPercent has to be at least 1 for the bar to
  // end the splash.
  if (percent < 1) return;
  firstSplash = false;
  if (aoaIsShowing && !AppOpenAdvertHolds()) {
    // The advert was asked for but neither came up nor called back (another one was on
    // screen): the splash must not wait for a callback that never comes.
    engine::Log::Warning("[GameUIManager] the app-open advert over the splash never came: splash hidden");
    // Forced, because the unforced call returns while aoaIsShowing is set.
    HideSplash(true);
  }
  HideSplash(false);
  // While an advert started over the splash is up, the bar stays full and is looked at again
  // next frame; its callback hides the splash.
  if (!aoaIsShowing || !SplashVisible()) isSplashLoading = false;
}

// Tells whether the splash should go on waiting for the advert: it is on screen, or was asked for
// under a second ago. Asked at 10.0 s, it holds until 11.0 s even if nothing has appeared.
bool GameUIManager::AppOpenAdvertHolds() const {
  constexpr double kPresentGrace = 1.0;  // real seconds an advert takes to come up after the ask
  const GoogleMobileAdsManager* ads = GoogleMobileAdsManager::State().instance.get();
  if (ads && ads->isShowingAd) return true;
  return engine::Engine::Get().clock().realtimeSinceStartup() - aoaAskedAt < kPresentGrace;
}

engine::Routine GameUIManager::AppOpenRoutine(float advertWait) {
  co_await engine::WaitSeconds(advertWait);
  co_await engine::WaitUntil([] {
    GoogleMobileAdsManager* ads = GoogleMobileAdsManager::Instance();
    return ads && ads->IsAOAAdAvailable();
  });
  // The wait for a loaded advert has no time limit, so the splash may have gone meanwhile; the
  // advert is then not shown.
  if (!SplashVisible()) co_return;
  GoogleMobileAdsManager* ads = GoogleMobileAdsManager::Instance();
  if (!ads) co_return;
  // Set before the ask, so that a callback arriving during the call can clear the flag without it
  // being set again afterwards.
  aoaIsShowing = true;
  aoaAskedAt = engine::Engine::Get().clock().realtimeSinceStartup();
  ads->adsPosition = "open_app";
  const engine::Ref<GameUIManager> self(this);
  ads->ShowAOAIfAvailable([self] {
    GameUIManager* live = self.get();
    if (!live) return;
    live->firstSplash = false;
    live->HideSplash(true);
  });
}

bool GameUIManager::SplashVisible() const {
  const UISplash* splash = uiSplash.get();
  return splash && splash->IsVisible();
}

// Does nothing when no splash is up, so the bar, the level and the advert callback may each call
// it in any order. Hiding is also the moment when the next interstitial is requested, if none is
// ready.
void GameUIManager::HideSplash(bool force) {
  if (!force && aoaIsShowing) return;
  if (!SplashVisible()) return;
  // Cleared here so that the next level's splash is not held by an advert that is over.
  aoaIsShowing = false;
  // SplashVisible has already ruled out a missing splash, so the reference can be used directly.
  uiSplash->gameObject()->SetActive(false);
  if (GoogleMobileAdsManager* ads = GoogleMobileAdsManager::Instance(); ads && !ads->InterstitialIsReady())
    ads->RequestAndLoadInterstitialAd();
}

// Stops all three launch steps: the delayed call, the bar and the advert routine. The splash is
// switched off directly, so no interstitial is requested as it would be through HideSplash.
void GameUIManager::SkipStartSplash() {
  engine::Tweens::KillTarget(this);  // the home screen due 1 s after the data stays closed
  firstSplash = false;
  isSplashLoading = false;
  aoaIsShowing = false;
  StopAllRoutines();
  if (UISplash* splash = uiSplash.get()) splash->gameObject()->SetActive(false);
}

// --- Screens and popups ---

namespace {

// The sound does not depend on the screen: it plays even when the reference is empty.
void ShowCore(const engine::Ref<UICore>& screen, bool buttonSound) {
  if (UICore* s = screen.get()) s->Show(nullptr);
  if (buttonSound) SoundManager::Play("Button");
}

void HideCore(const engine::Ref<UICore>& screen, bool buttonSound) {
  if (UICore* s = screen.get()) s->Hide();
  if (buttonSound) SoundManager::Play("Button");
}

}  // namespace

void GameUIManager::OnShowHome() { ShowCore(uiHome, false); }
void GameUIManager::OnHideHome() { HideCore(uiHome, false); }
void GameUIManager::OnShowListLevel() { ShowCore(uiListLevel, true); }
void GameUIManager::OnHideListLevel() { HideCore(uiListLevel, false); }
void GameUIManager::OnShowSetting() { ShowCore(uiSetting, true); }
void GameUIManager::OnHideSetting() { HideCore(uiSetting, true); }
void GameUIManager::OnShowLanguage() { ShowCore(uiPopupLanguage, true); }
void GameUIManager::OnHideLanguage() { HideCore(uiPopupLanguage, true); }

// --- Levels ---

void GameUIManager::OnInitLevel() {
  DataManager* data = DataManager::TryGetInstance();
  StagesAsset* stages = data ? data->StagesAsset() : nullptr;
  if (data && stages) {
    const GameConfig& config = data->GameConfig();
    const StagesAsset::Item stage = stages->StageStatus(config.levelStartCheck);
    // Level starts count only once the levelStartCheck stage is unlocked.
    if (stage && stage->isUnlocked) {
      // The value before the decrement is tested. With levelCountdown 3, successive starts see 3,
      // 2 and 1; the third checks the network and sets the counter back to 3.
      const int before = countdownCheckInternet--;
      if (before == 1) {
        if (!Util::InternetConnection())
          EventDispatcherExtension::PostEvent(this, EventID::InternetConnection, false);
        countdownCheckInternet = config.levelCountdown;
      }
    }
  }
  // Home closes on each level start, whatever the check found.
  EventDispatcherExtension::PostEvent(this, EventID::HideHome);
}

void GameUIManager::OnWinLevel() {
  DataManager* data = DataManager::TryGetInstance();
  // A stored 1 under the rate key means the popup is not offered again.
  if (!data || engine::Preferences::Get().GetInt(UIPopupRate::kRateKey, 0) == 1) return;
  const GameConfig& config = data->GameConfig();
  const StagesAsset::Item stage = data->CurrentStage();
  // With showRateLevel 4, the popup comes only when the current stage's level is 5.
  if (!stage || stage->level != config.showRateLevel + 1 || !config.isShowRate) return;
  const engine::Ref<UIPopupRate> popup = uiPopupRate;
  engine::Tweens::DelayedCall(0.1f, [popup] {
    if (UIPopupRate* p = popup.get()) p->Show(nullptr);
  }).SetTarget(this);
}

// --- Connectivity ---

void GameUIManager::OnInternetConnection(const std::any& connected) {
  // The pointer form of any_cast gives null for an empty or differently typed argument instead of
  // throwing.
  const bool* value = std::any_cast<bool>(&connected);
  if (!value) {
    engine::Log::Warning("[GameUIManager] InternetConnection without a true/false argument: ignored");
    return;
  }
  internetConnection = *value;
  UIAnimation* popup = uiPopupInternet.get();
  if (!*value) {
    if (popup) popup->Show(false);
    return;
  }
  if (popup) popup->Hide();
  // The first time online only initialises the adverts; later calls load whichever kind is not
  // ready.
  if (!AdsManager::State().isInit) {
    AdsManager::Init();
    return;
  }
  if (!AdsManager::InterstitialIsReady()) AdsManager::InterLoad();
  if (!AdsManager::VideoRewaredIsReady()) AdsManager::RewardLoad();
}

void GameUIManager::OnApplicationFocus(bool /*focused*/) {
  // Only a known loss is checked again: coming back online closes the popup.
  if (internetConnection) return;
  // The event is posted only on recovery; its handler then closes the popup and sees to the
  // adverts.
  internetConnection = Util::InternetConnection();
  if (!internetConnection)
    FirebaseManager::LogEvent("no_internet");
  else
    EventDispatcherExtension::PostEvent(this, EventID::InternetConnection, true);
}

// --- Level-start splash ---

void GameUIManager::OnShowSplash() {
  // During launch a level's request is ignored, so it cannot restart the bar or shorten its time.
  if (firstSplash) return;
  time = 0;
  if (UISplash* splash = uiSplash.get()) splash->gameObject()->SetActive(true);
  totalLoadTime = kLevelSplashSeconds;
  isSplashLoading = true;
}

void GameUIManager::OnHideSplash() {
  if (firstSplash) return;
  // The bar keeps running after this; once full, it finds no splash up and stops.
  HideSplash(false);
}

}  // namespace lumora
