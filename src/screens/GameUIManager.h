#pragma once
// Decides which screen or popup is up. At launch it runs the splash: once the saved data is
// loaded, the loading bar fills in 5 s on the very first launch ("isFirstOpen") and 4 s later;
// an app-open advert may show over the splash from 4 s (3 s on later launches) on, and then
// holds the splash until the advert is over; the home screen opens behind the splash 1 s
// after the data. Later, it opens and closes the level list, the settings and the language
// popup on their bus events, shows a 2 s loading splash at each level start (hidden by the
// level's HideSplash or the bar, whichever is first), offers the rate popup after the set
// level, checks the network every few level starts once the player is far enough, and shows
// the no-internet popup.
//
//   time since data  first launch            later launches
//   1 s              ShowHome posted         ShowHome posted
//   3 s              -                       app-open advert tried (when one is loaded)
//   4 s              app-open advert tried   bar full: splash hidden (no advert started)
//   5 s              bar full: splash hidden -
//
// The bar advances by game time; the advert wait is game time; the delayed calls are real time.

#include <any>
#include <string>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace lumora {

class UIAnimation;
class UICore;
class UIHome;
class UIPopupRate;
class UISplash;

class GameUIManager : public engine::Component {
 public:
  static constexpr const char* kFirstOpenKey = "isFirstOpen";

  // --- Scene references ---
  engine::Ref<UICore> uiListLevel;
  engine::Ref<UICore> uiSetting;
  engine::Ref<UIPopupRate> uiPopupRate;
  engine::Ref<UICore> uiPopupLanguage;
  engine::Ref<UIHome> uiHome;
  engine::Ref<UIAnimation> uiPopupInternet;  // the no-internet popup's animation
  engine::Ref<UISplash> uiSplash;

  // --- Run-time state ---
  int countdownCheckInternet = 0;  // level starts left before the next connectivity check
  bool firstSplash = true;         // the launch splash has not ended yet
  bool internetConnection = true;  // last known connectivity
  bool isSplashLoading = false;    // the bar is running
  float minPercent = 0;
  float maxPercent = 1;
  float time = 0;           // bar progress, 0 to 1 (and beyond)
  float totalLoadTime = 0;  // seconds the bar takes
  bool aoaIsShowing = false;  // an app-open advert was started over the splash
  double aoaAskedAt = 0;      // real time of that start

  // Hides the splash; unless forced, not while an app-open advert started over it.
  void HideSplash(bool force);
  // Ends the launch splash at once (a single level opened from the command line).
  void SkipStartSplash();

  // --- Lifecycle ---
  void Awake() override;  // subscribes to the data manager's data-loaded notification
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnApplicationFocus(bool focused) override;
  std::string TypeName() const override { return "GameUIManager"; }

 private:
  void OnDataLoaded();
  engine::Routine AppOpenRoutine(float advertWait);
  bool SplashVisible() const;
  bool AppOpenAdvertHolds() const;
  void SetListeners(bool on);

  // Bus handlers.
  void OnShowHome();
  void OnHideHome();
  void OnShowListLevel();
  void OnHideListLevel();
  void OnShowSetting();
  void OnHideSetting();
  void OnShowLanguage();
  void OnHideLanguage();
  void OnInitLevel();
  void OnWinLevel();
  void OnInternetConnection(const std::any& connected);
  void OnShowSplash();
  void OnHideSplash();
};

}  // namespace lumora
