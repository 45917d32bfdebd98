#include "platform/services/StandInMobileAdsSdk.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr int kInternalError = 0;
constexpr int kNetworkError = 2;
constexpr int kNoFill = 3;
constexpr double kOfflineLatency = 0.1;

}  // namespace

struct StandInMobileAdsSdk::Core {
  explicit Core(Services& s) : services(s) {}
  Services& services;
  uint64_t serial = 0;

  JsonLine& Line(const char* event) { return services.events().Begin().Add("sdk", "mobileAds").Add("event", event); }
  void Write(JsonLine& line) { services.events().Append(Services::kAdsFile, line); }
  bool Online() const { return services.NetworkReachable(); }
  MobileAdValue Paid(const AdFormatConfig& format) const {
    return {"USD", static_cast<long long>(std::llround(format.revenue * 1e6))};
  }
};

namespace {

using Core = StandInMobileAdsSdk::Core;

// Puts an advert on the screen and reports its life through `opened`, `closed` and `failed`.
// false when it could not be shown (another one is up, or the show-failure roll).
bool ShowFullScreen(const std::shared_ptr<Core>& shared, const char* format, const std::string& unit,
                    const AdFormatConfig& config, std::function<void()> closed, std::string& whyNot) {
  Core& core = *shared;
  if (core.services.screen().isShowing()) {
    whyNot = "Another full-screen ad is showing";
    return false;
  }
  if (core.services.Roll(Services::Stream::MobileAds, config.showFailRate)) {
    whyNot = "Failed to present the ad";
    return false;
  }
  FullScreenAdView view{"mobileAds", format, unit, "", config.network, config.length};
  AdScreen::Hooks hooks;
  hooks.onClicked = [weak = std::weak_ptr<Core>(shared), format, unit] {
    if (auto live = weak.lock()) live->Write(live->Line("clicked").Add("format", format).Add("unit", unit));
  };
  hooks.onClosed = std::move(closed);
  return core.services.screen().Show(view, std::move(hooks));
}

class AppOpenAd : public MobileAppOpenAd, public std::enable_shared_from_this<AppOpenAd> {
 public:
  AppOpenAd(std::weak_ptr<Core> core, std::string unit) : core_(std::move(core)), unit_(std::move(unit)) {}

  void Show() override {
    auto core = core_.lock();
    if (!core || destroyed_) return;
    core->Write(core->Line("show").Add("format", "APPOPEN").Add("unit", unit_));
    const AdFormatConfig& config = core->services.config().mobileAds.appOpen;
    std::string whyNot = used_ ? "The ad has already been shown" : "";
    std::weak_ptr<AppOpenAd> self = weak_from_this();
    const bool shown = !used_ && ShowFullScreen(
                                     core, "APPOPEN", unit_, config,
                                     [self] {
                                       if (auto ad = self.lock()) ad->Closed();
                                     },
                                     whyNot);
    used_ = true;
    if (!shown) {
      core->Write(core->Line("present_failed").Add("format", "APPOPEN").Add("unit", unit_).Add("message", whyNot));
      Later([whyNot](AppOpenAd& ad) {
        if (ad.OnAdFullScreenContentFailed) ad.OnAdFullScreenContentFailed({kInternalError, whyNot});
      });
      return;
    }
    const MobileAdValue value = core->Paid(config);
    core->Write(core->Line("presented").Add("format", "APPOPEN").Add("unit", unit_).Add("length", config.length));
    core->Write(core->Line("impression").Add("format", "APPOPEN").Add("unit", unit_));
    core->Write(core->Line("paid")
                    .Add("format", "APPOPEN")
                    .Add("unit", unit_)
                    .Add("network", config.network)
                    .Add("currency", value.currencyCode)
                    .Add("revenue", value.Value()));
    Later([value](AppOpenAd& ad) {
      if (ad.OnAdFullScreenContentOpened) ad.OnAdFullScreenContentOpened();
      if (ad.OnAdImpressionRecorded) ad.OnAdImpressionRecorded();
      if (ad.OnAdPaid) ad.OnAdPaid(value);
    });
  }

  void Destroy() override {
    if (auto core = core_.lock(); core && !destroyed_)
      core->Write(core->Line("destroy").Add("format", "APPOPEN").Add("unit", unit_));
    destroyed_ = true;
  }

 private:
  void Closed() {
    auto core = core_.lock();
    if (!core) return;
    core->Write(core->Line("dismissed").Add("format", "APPOPEN").Add("unit", unit_));
    Later([](AppOpenAd& ad) {
      if (ad.OnAdFullScreenContentClosed) ad.OnAdFullScreenContentClosed();
    });
  }
  // Runs on a later frame, if the advert and the SDK are still there and not destroyed.
  void Later(std::function<void(AppOpenAd&)> fn) {
    auto core = core_.lock();
    if (!core) return;
    core->services.After(0, [self = weak_from_this(), fn = std::move(fn)] {
      if (auto ad = self.lock(); ad && !ad->destroyed_) fn(*ad);
    });
  }

  std::weak_ptr<Core> core_;
  std::string unit_;
  bool used_ = false;
  bool destroyed_ = false;
};

class InterstitialAd : public MobileInterstitialAd, public std::enable_shared_from_this<InterstitialAd> {
 public:
  InterstitialAd(std::weak_ptr<Core> core, std::string unit) : core_(std::move(core)), unit_(std::move(unit)) {}

  void LoadAd(const MobileAdRequest& /*request*/) override {
    auto core = core_.lock();
    if (!core || destroyed_) return;
    JsonLine& l = core->Line("load").Add("format", "INTER").Add("unit", unit_);
    if (loading_) {
      core->Write(l.Add("ignored", "already loading"));
      return;
    }
    core->Write(l);
    loading_ = true;
    loaded_ = false;
    const AdFormatConfig& config = core->services.config().mobileAds.interstitial;
    const bool online = core->Online();
    const double latency = online ? config.loadLatency : std::min(kOfflineLatency, config.loadLatency);
    core->services.After(latency, [self = weak_from_this(), online] {
      if (auto ad = self.lock()) ad->FinishLoad(online);
    });
  }

  bool IsLoaded() const override { return loaded_ && !destroyed_; }

  void Show() override {
    auto core = core_.lock();
    if (!core || destroyed_) return;
    core->Write(core->Line("show").Add("format", "INTER").Add("unit", unit_));
    const AdFormatConfig& config = core->services.config().mobileAds.interstitial;
    std::string whyNot = loaded_ ? "" : "The ad is not ready to be shown";
    std::weak_ptr<InterstitialAd> self = weak_from_this();
    const bool shown = loaded_ && ShowFullScreen(
                                      core, "INTER", unit_, config,
                                      [self] {
                                        if (auto ad = self.lock()) ad->Closed();
                                      },
                                      whyNot);
    loaded_ = false;
    if (!shown) {
      core->Write(core->Line("show_failed").Add("format", "INTER").Add("unit", unit_).Add("message", whyNot));
      Later([whyNot](InterstitialAd& ad) {
        if (ad.OnAdFailedToShow) ad.OnAdFailedToShow({kInternalError, whyNot});
      });
      return;
    }
    const MobileAdValue value = core->Paid(config);
    core->Write(core->Line("opened").Add("format", "INTER").Add("unit", unit_).Add("length", config.length));
    core->Write(core->Line("paid")
                    .Add("format", "INTER")
                    .Add("unit", unit_)
                    .Add("network", config.network)
                    .Add("currency", value.currencyCode)
                    .Add("revenue", value.Value()));
    Later([value](InterstitialAd& ad) {
      if (ad.OnAdOpening) ad.OnAdOpening();
      if (ad.OnAdPaid) ad.OnAdPaid(value);
    });
  }

  void Destroy() override {
    if (auto core = core_.lock(); core && !destroyed_)
      core->Write(core->Line("destroy").Add("format", "INTER").Add("unit", unit_));
    destroyed_ = true;
    loaded_ = false;
  }

 private:
  void FinishLoad(bool online) {
    auto core = core_.lock();
    if (!core || destroyed_ || !loading_) return;
    loading_ = false;
    const AdFormatConfig& config = core->services.config().mobileAds.interstitial;
    std::optional<MobileAdError> error;
    if (!online)
      error = MobileAdError{kNetworkError, "Network error"};
    else if (core->services.Roll(Services::Stream::MobileAds, config.loadFailRate))
      error = MobileAdError{kNoFill, "No fill"};
    if (error) {
      core->Write(core->Line("load_failed")
                      .Add("format", "INTER")
                      .Add("unit", unit_)
                      .Add("code", error->code)
                      .Add("message", error->message));
      if (OnAdFailedToLoad) OnAdFailedToLoad(*error);
      return;
    }
    loaded_ = true;
    core->Write(core->Line("loaded").Add("format", "INTER").Add("unit", unit_).Add("network", config.network));
    if (OnAdLoaded) OnAdLoaded();
  }
  void Closed() {
    auto core = core_.lock();
    if (!core) return;
    core->Write(core->Line("closed").Add("format", "INTER").Add("unit", unit_));
    Later([](InterstitialAd& ad) {
      if (ad.OnAdClosed) ad.OnAdClosed();
    });
  }
  void Later(std::function<void(InterstitialAd&)> fn) {
    auto core = core_.lock();
    if (!core) return;
    core->services.After(0, [self = weak_from_this(), fn = std::move(fn)] {
      if (auto ad = self.lock(); ad && !ad->destroyed_) fn(*ad);
    });
  }

  std::weak_ptr<Core> core_;
  std::string unit_;
  bool loading_ = false;
  bool loaded_ = false;
  bool destroyed_ = false;
};

}  // namespace

StandInMobileAdsSdk::StandInMobileAdsSdk(Services& services) : core_(std::make_shared<Core>(services)) {}

StandInMobileAdsSdk::~StandInMobileAdsSdk() = default;

void StandInMobileAdsSdk::Initialize(std::function<void()> onComplete) {
  const double latency = core_->services.config().mobileAds.initLatency;
  core_->Write(core_->Line("initialize").Add("latency", latency));
  core_->services.After(latency, [core = std::weak_ptr<Core>(core_), onComplete = std::move(onComplete)] {
    auto live = core.lock();
    if (!live) return;
    live->Write(live->Line("initialized"));
    if (onComplete) onComplete();
  });
}

void StandInMobileAdsSdk::LoadAppOpenAd(const std::string& unit, MobileAdOrientation orientation,
                                        const MobileAdRequest& /*request*/, AppOpenLoaded loaded) {
  core_->Write(core_->Line("load")
                   .Add("format", "APPOPEN")
                   .Add("unit", unit)
                   .Add("orientation", orientation == MobileAdOrientation::Portrait ? "Portrait" : "Landscape"));
  const AdFormatConfig& config = core_->services.config().mobileAds.appOpen;
  const bool online = core_->Online();
  const double latency = online ? config.loadLatency : std::min(kOfflineLatency, config.loadLatency);
  std::weak_ptr<Core> weak = core_;
  core_->services.After(latency, [weak, unit, online, loaded = std::move(loaded)] {
    auto core = weak.lock();
    if (!core) return;
    const AdFormatConfig& format = core->services.config().mobileAds.appOpen;
    std::optional<MobileAdError> error;
    if (!online)
      error = MobileAdError{kNetworkError, "Network error"};
    else if (core->services.Roll(Services::Stream::MobileAds, format.loadFailRate))
      error = MobileAdError{kNoFill, "No fill"};
    if (error) {
      core->Write(core->Line("load_failed")
                      .Add("format", "APPOPEN")
                      .Add("unit", unit)
                      .Add("code", error->code)
                      .Add("message", error->message));
      if (loaded) loaded(nullptr, error);
      return;
    }
    core->Write(core->Line("loaded").Add("format", "APPOPEN").Add("unit", unit).Add("network", format.network));
    if (loaded) loaded(std::make_shared<AppOpenAd>(weak, unit), std::nullopt);
  });
}

std::shared_ptr<MobileInterstitialAd> StandInMobileAdsSdk::CreateInterstitial(const std::string& unit) {
  core_->Write(core_->Line("create_interstitial").Add("unit", unit));
  return std::make_shared<InterstitialAd>(core_, unit);
}

}  // namespace engine
