#pragma once
// The second advertising SDK: app-open adverts and a plain interstitial (the game's backfill).
// Event members are set by the game before it shows (or loads) the advert; the SDK calls them
// on the main thread. An advert object outlives nothing: once Destroy() ran, its events stay
// silent.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct MobileAdRequest {
  std::vector<std::string> keywords;
};

struct MobileAdError {
  int code = 0;
  std::string message;
  const std::string& GetMessage() const { return message; }
};

struct MobileAdValue {
  std::string currencyCode = "USD";
  long long valueMicros = 0;  // revenue in millionths of the currency unit
  double Value() const { return static_cast<double>(valueMicros) / 1e6; }
};

enum class MobileAdOrientation { Portrait, Landscape };

class MobileAppOpenAd {
 public:
  virtual ~MobileAppOpenAd() = default;
  std::function<void()> OnAdFullScreenContentOpened;  // presented
  std::function<void()> OnAdImpressionRecorded;
  std::function<void()> OnAdFullScreenContentClosed;                      // dismissed
  std::function<void(const MobileAdError&)> OnAdFullScreenContentFailed;  // failed to present
  std::function<void(const MobileAdValue&)> OnAdPaid;
  virtual void Show() = 0;
  virtual void Destroy() = 0;
};

class MobileInterstitialAd {
 public:
  virtual ~MobileInterstitialAd() = default;
  std::function<void()> OnAdLoaded;
  std::function<void(const MobileAdError&)> OnAdFailedToLoad;
  std::function<void()> OnAdOpening;
  std::function<void()> OnAdClosed;
  std::function<void(const MobileAdError&)> OnAdFailedToShow;
  std::function<void(const MobileAdValue&)> OnAdPaid;
  virtual void LoadAd(const MobileAdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual void Destroy() = 0;
};

class MobileAdsSdk {
 public:
  using AppOpenLoaded = std::function<void(std::shared_ptr<MobileAppOpenAd> ad, std::optional<MobileAdError> error)>;

  virtual ~MobileAdsSdk() = default;
  virtual void Initialize(std::function<void()> onComplete) = 0;
  virtual MobileAdRequest BuildDefaultRequest() const { return {}; }
  // Exactly one of `ad` and `error` is set when `loaded` runs.
  virtual void LoadAppOpenAd(const std::string& unit, MobileAdOrientation orientation, const MobileAdRequest& request,
                             AppOpenLoaded loaded) = 0;
  virtual std::shared_ptr<MobileInterstitialAd> CreateInterstitial(const std::string& unit) = 0;
};

}  // namespace engine
