#pragma once
// The mediation advertising SDK the main advert network runs on: interstitials, rewarded
// videos and a banner, with revenue reports. The game's adapter talks only to this interface,
// so the real SDK drops in on a phone; Services hands out the test-mode stand-in otherwise.
//
// Callbacks run on the main thread, except onReceivedReward, which the network may deliver on
// a thread of its own (as real networks do): its receiver must only queue work to the main
// thread. One set of callbacks per kind; setting them again replaces the old set.

#include <functional>
#include <string>

#include "platform/math/Math.h"

namespace engine {

// What the SDK tells about one advert (paid impressions carry all of it).
struct MediationAdInfo {
  std::string adUnitIdentifier;
  std::string adFormat;  // "INTER", "REWARDED", "BANNER"
  std::string networkName;
  std::string placement;
  double revenue = 0;  // USD
  std::string ToString() const;
};

struct MediationErrorInfo {
  int code = 0;
  std::string message;
  std::string ToString() const;  // "code: 204, message: No fill"
};

struct MediationReward {
  std::string label = "coins";
  int amount = 1;
};

enum class MediationBannerPosition { TopLeft, TopCenter, TopRight, Centered, BottomLeft, BottomCenter, BottomRight };

class MediationSdk {
 public:
  using UnitInfo = std::function<void(const std::string& unit, const MediationAdInfo& info)>;
  using UnitError = std::function<void(const std::string& unit, const MediationErrorInfo& error)>;
  using UnitErrorInfo =
      std::function<void(const std::string& unit, const MediationErrorInfo& error, const MediationAdInfo& info)>;

  struct InterstitialCallbacks {
    UnitInfo onLoaded;
    UnitError onLoadFailed;
    UnitInfo onDisplayed;
    UnitErrorInfo onDisplayFailed;
    UnitInfo onClicked;
    UnitInfo onHidden;
    UnitInfo onRevenuePaid;
  };
  struct RewardedCallbacks {
    UnitInfo onLoaded;
    UnitError onLoadFailed;
    UnitErrorInfo onDisplayFailed;
    // May arrive on another thread.
    std::function<void(const std::string& unit, const MediationReward& reward, const MediationAdInfo& info)>
        onReceivedReward;
    UnitInfo onHidden;
    UnitInfo onClicked;
    UnitInfo onRevenuePaid;
  };
  struct BannerCallbacks {
    UnitInfo onRevenuePaid;
  };

  virtual ~MediationSdk() = default;

  // --- Start-up ---
  virtual void SetSdkKey(const std::string& sdkKey) = 0;  // a secret: never logged
  virtual void SetOnSdkInitialized(std::function<void()> callback) = 0;
  virtual void InitializeSdk() = 0;
  virtual bool IsInitialized() const = 0;
  virtual void ShowMediationDebugger() = 0;
  virtual void SetVerboseLogging(bool on) = 0;

  // --- Interstitials ---
  virtual void SetInterstitialCallbacks(InterstitialCallbacks callbacks) = 0;
  virtual void LoadInterstitial(const std::string& unit) = 0;
  virtual bool IsInterstitialReady(const std::string& unit) const = 0;
  virtual void ShowInterstitial(const std::string& unit, const std::string& placement) = 0;

  // --- Rewarded videos ---
  virtual void SetRewardedCallbacks(RewardedCallbacks callbacks) = 0;
  virtual void LoadRewardedAd(const std::string& unit) = 0;
  virtual bool IsRewardedAdReady(const std::string& unit) const = 0;
  virtual void ShowRewardedAd(const std::string& unit, const std::string& placement) = 0;

  // --- Banner ---
  virtual void SetBannerCallbacks(BannerCallbacks callbacks) = 0;
  virtual void CreateBanner(const std::string& unit, MediationBannerPosition position) = 0;
  virtual void SetBannerExtraParameter(const std::string& unit, const std::string& key, const std::string& value) = 0;
  virtual void SetBannerBackgroundColor(const std::string& unit, Color color) = 0;
  virtual void ShowBanner(const std::string& unit) = 0;
  virtual void DestroyBanner(const std::string& unit) = 0;
};

}  // namespace engine
