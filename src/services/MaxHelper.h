#pragma once
// The adapter of the mediation network AdMobile::MAX selects: interstitials, rewarded videos
// and a bottom banner through the MediationSdk, with every paid impression reported to
// analytics twice ("ad_impression" and "ad_impression_abi", same six parameters).
//
// Start-up: Init sets the SDK key and starts the SDK; once it reports ready, the banner is
// created 3 s later, interstitials start loading at 4 s and rewarded videos at 5 s (game time).
// A show waits for the advert in quarter seconds, up to `waitAvaibale` (rounded up to the next
// quarter), then shows it or reports NotAvailable and loads again:
//
//   request at t | advert loaded at | outcome (wait 1 s)
//   0            | 0.6              | shown at 0.75
//   0            | 1.1              | NotAvailable at 1.0, a new load starts
//
// The keys and ad unit identifiers are settings of the component (AdsBase). Main thread, but
// for the reward-earned report (AdsBase).

#include <string>

#include "platform/services/MediationSdk.h"
#include "services/AdsBase.h"

namespace lumora {

class MaxHelper : public AdsBase<MaxHelper> {
 public:
  static void Init(bool isDebug);
  static void ShowInterstitial(AdCallback callback, const std::string& placementName, const std::string& itemId,
                               float waitAvaibale = 1);
  static void ShowRewarded(AdCallback callback, const std::string& placementName, const std::string& itemId,
                           float waitAvaibale = 3);
  static void ShowInterstitialDoNotWait(AdCallback callback, const std::string& placementName,
                                        const std::string& itemId);
  static void ShowRewardedDoNotWait(AdCallback callback, const std::string& placementName, const std::string& itemId);
  static void DestroyBaner();

  void InterInit() override;
  void InterLoad() override;
  void InterOnReady() override;
  void RewardInit() override;
  void RewardLoad() override;
  void RewardOnReady() override;
  void InitBanner() override;
  void LoadBanner() override;

  std::string TypeName() const override { return "MaxHelper"; }

 private:
  static void OnSdkInitialized(bool isDebug);
  static void PaidImpression(const engine::MediationAdInfo& info);
  static engine::Routine WaitThenShow(bool rewarded, AdCallback callback, std::string placementName, std::string itemId,
                                      float waitAvaibale);
};

}  // namespace lumora
