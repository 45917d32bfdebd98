#pragma once
// The adapter AdMobile::IRONSOURCE selects. It starts no SDK and loads nothing, so its ready
// flags stay false: an interstitial request ends in NotAvailable at the advert facade, a
// rewarded request in Fail after the readiness wait (about 3 s). Inside the editor
// (AdsManager::State().inEditor) both shows report Success at once.

#include <string>

#include "services/AdsBase.h"

namespace lumora {

class IronHelper : public AdsBase<IronHelper> {
 public:
  static void Init(bool isDebug);
  static void ShowInterstitial(AdCallback callback, const std::string& placementName, const std::string& itemId,
                               float waitAvaibale = 1);
  static void ShowRewarded(AdCallback callback, const std::string& placementName, const std::string& itemId,
                           float waitAvaibale = 3);
  static void ShowInterstitialDoNotWait(AdCallback callback, const std::string& placementName,
                                        const std::string& itemId);
  static void ShowRewardedDoNotWait(AdCallback callback, const std::string& placementName, const std::string& itemId);

  void RewardInit() override {}
  void RewardLoad() override {}
  void RewardOnReady() override {}
  void InterInit() override {}
  void InterLoad() override {}
  void InterOnReady() override {}
  void InitBanner() override {}
  void LoadBanner() override {}

  std::string TypeName() const override { return "IronHelper"; }

 private:
  static void Show(bool rewarded, AdCallback callback, const std::string& placementName, const std::string& itemId,
                   float waitAvaibale);
  static engine::Routine WaitThenShow(bool rewarded, AdCallback callback, std::string placementName, std::string itemId,
                                      float waitAvaibale);
};

}  // namespace lumora
