#pragma once
// The second advertising SDK in test mode: app-open adverts and the plain interstitial. Loads
// finish after the format's latency and fail at its rate ("No fill"), or fast when the network
// is unreachable; a shown advert goes on the AdScreen and reports opened, impression and paid at
// once, closed when the screen closes it. An app-open advert shows once; a second Show fails to
// present. Everything lands in "ads.jsonl" with "sdk":"mobileAds". Adverts hold the SDK weakly:
// once it is gone (or the advert destroyed) their calls do nothing and their events stay silent.

#include <memory>
#include <string>

#include "platform/services/MobileAdsSdk.h"
#include "platform/services/Services.h"

namespace engine {

class StandInMobileAdsSdk : public MobileAdsSdk {
 public:
  explicit StandInMobileAdsSdk(Services& services);
  ~StandInMobileAdsSdk() override;

  void Initialize(std::function<void()> onComplete) override;
  void LoadAppOpenAd(const std::string& unit, MobileAdOrientation orientation, const MobileAdRequest& request,
                     AppOpenLoaded loaded) override;
  std::shared_ptr<MobileInterstitialAd> CreateInterstitial(const std::string& unit) override;

  // The shared state adverts reach the SDK through (internal).
  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace engine
