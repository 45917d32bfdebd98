/*
 * Simulates app-open and interstitial adverts with the services' timers, random rolls and advert
 * screen, and logs their progress to the adverts event file. A load waits out a latency and then
 * succeeds or fails; a show goes through ShowFullScreen, and the advert's own callbacks follow on
 * a later frame. Adverts and timers reach the shared Core through weak pointers, so releasing the
 * SDK silences them. Neither loading nor creating an advert checks that Initialize was called.
 */
#include "platform/services/StandInMobileAdsSdk.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Carried by every failed Show, whatever the reason; the two codes below belong to failed loads.
constexpr int kAdsInternalError = 0;
constexpr int kAdsNetworkError = 2;
constexpr int kAdsNoFill = 3;
// Seconds, used as a cap: with no network, a load configured for 2 s fails after 0.1 s, while one
// configured for 0.05 s keeps its 0.05 s.
constexpr double kAdsOfflineLatency = 0.1;

}  // namespace

// What adverts and timers need from the SDK, kept apart so that they can hold it weakly. It stores
// a plain reference to Services, which therefore has to outlive it.
struct StandInMobileAdsSdk::Core {
  explicit Core(Services& s) : services(s) {}
  Services& services;
  uint64_t serial = 0;

  JsonLine& Line(const char* event) { return services.events().Begin().Add("sdk", "mobileAds").Add("event", event); }
  void Write(JsonLine& line) { services.events().Append(Services::kAdsFile, line); }
  bool Online() const { return services.NetworkReachable(); }
  // Turns the configured revenue into whole millionths: 0.0125 becomes 12500. It rounds because a
  // floating-point product can land just below the whole number, and a plain cast would then lose
  // one.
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
  // Tested before the roll, so an attempt refused because the screen is busy draws nothing from
  // the MobileAds random stream.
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
  // Weak, so that hooks handed to the screen don't keep the SDK's state alive after the SDK is
  // gone.
  hooks.onClicked = [weak = std::weak_ptr<Core>(shared), format, unit] {
    if (auto live = weak.lock()) live->Write(live->Line("clicked").Add("format", format).Add("unit", unit));
  };
  hooks.onClosed = std::move(closed);
  return core.services.screen().Show(view, std::move(hooks));
}

// What both full-screen advert kinds share: the SDK they belong to, their unit, their format's
// name in the event file, and callbacks run on a later frame.
template <class Self>
class FullScreenAdBase : public std::enable_shared_from_this<Self> {
 protected:
  // The advert must be owned by a shared_ptr: Later and the close hooks use weak_from_this, which
  // is empty without an owner, and the callbacks would be dropped. The format is kept as a bare
  // pointer, so pass a string literal or something else that outlives the advert.
  FullScreenAdBase(std::weak_ptr<Core> core, std::string unit, const char* format)
      : core_(std::move(core)), unit_(std::move(unit)), format_(format) {}

  // One event line about this advert.
  JsonLine& Line(Core& core, const char* event) const {
    return core.Line(event).Add("format", format_).Add("unit", unit_);
  }
  void WritePaid(Core& core, const AdFormatConfig& config, const MobileAdValue& value) const {
    core.Write(Line(core, "paid")
                   .Add("network", config.network)
                   .Add("currency", value.currencyCode)
                   .Add("revenue", value.Value()));
  }
  void WriteDestroy() {
    // Only the first call is logged.
    if (auto core = core_.lock(); core && !destroyed_) core->Write(Line(*core, "destroy"));
    destroyed_ = true;
  }
  // Runs on a later frame, if the advert and the SDK are still there and not destroyed.
  void Later(std::function<void(Self&)> fn) {
    auto core = core_.lock();
    if (!core) return;
    // The destroyed_ test happens when the timer runs, so a Destroy made while the callback is
    // queued still silences it. The locked pointer keeps the advert alive during fn, even if a
    // handler releases the last outside reference.
    core->services.After(0, [self = this->weak_from_this(), fn = std::move(fn)] {
      if (auto ad = self.lock(); ad && !ad->destroyed_) fn(*ad);
    });
  }

  std::weak_ptr<Core> core_;
  std::string unit_;
  const char* format_;
  bool destroyed_ = false;
};

// Created only by a successful load, so it has no load step of its own, and it gets a single
// attempt at being presented.
class AppOpenAd : public MobileAppOpenAd, public FullScreenAdBase<AppOpenAd> {
 public:
  AppOpenAd(std::weak_ptr<Core> core, std::string unit) : FullScreenAdBase(std::move(core), std::move(unit), "APPOPEN") {}

  void Show() override {
    auto core = core_.lock();
    if (!core || destroyed_) return;
    core->Write(Line(*core, "show"));
    const AdFormatConfig& config = core->services.config().mobileAds.appOpen;
    // Has to be read before used_ is set below. On a second Show the && also skips ShowFullScreen,
    // so neither the screen nor the random stream is touched.
    std::string whyNot = used_ ? "The ad has already been shown" : "";
    std::weak_ptr<AppOpenAd> self = weak_from_this();
    const bool shown = !used_ && ShowFullScreen(
                                     core, "APPOPEN", unit_, config,
                                     [self] {
                                       if (auto ad = self.lock()) ad->Closed();
                                     },
                                     whyNot);
    // Set whatever the outcome: an advert refused by a busy screen or a failed roll is spent too.
    used_ = true;
    if (!shown) {
      core->Write(Line(*core, "present_failed").Add("message", whyNot));
      Later([whyNot](AppOpenAd& ad) {
        if (ad.OnAdFullScreenContentFailed) ad.OnAdFullScreenContentFailed({kAdsInternalError, whyNot});
      });
      return;
    }
    const MobileAdValue value = core->Paid(config);
    core->Write(Line(*core, "presented").Add("length", config.length));
    core->Write(Line(*core, "impression"));
    WritePaid(*core, config, value);
    // One queued call keeps the handlers in order: opened, impression, paid. They are looked up
    // when it runs, so a handler assigned just after Show returns is still called.
    Later([value](AppOpenAd& ad) {
      if (ad.OnAdFullScreenContentOpened) ad.OnAdFullScreenContentOpened();
      if (ad.OnAdImpressionRecorded) ad.OnAdImpressionRecorded();
      if (ad.OnAdPaid) ad.OnAdPaid(value);
    });
  }

  void Destroy() override { WriteDestroy(); }

 private:
  void Closed() {
    auto core = core_.lock();
    if (!core) return;
    core->Write(Line(*core, "dismissed"));
    Later([](AppOpenAd& ad) {
      if (ad.OnAdFullScreenContentClosed) ad.OnAdFullScreenContentClosed();
    });
  }

  bool used_ = false;
};

// A reusable advert that goes round load, ready and show. loading_ and loaded_ are never true
// together.
class InterstitialAd : public MobileInterstitialAd, public FullScreenAdBase<InterstitialAd> {
 public:
  InterstitialAd(std::weak_ptr<Core> core, std::string unit)
      : FullScreenAdBase(std::move(core), std::move(unit), "INTER") {}

  void LoadAd(const MobileAdRequest& /*request*/) override {
    auto core = core_.lock();
    if (!core || destroyed_) return;
    JsonLine& l = Line(*core, "load");
    // One load at a time: a second call during the wait starts no timer, and the first completion
    // answers for both.
    if (loading_) {
      core->Write(l.Add("ignored", "already loading"));
      return;
    }
    core->Write(l);
    loading_ = true;
    loaded_ = false;
    const AdFormatConfig& config = core->services.config().mobileAds.interstitial;
    // The network state is taken here and carried to FinishLoad, so a connection lost or regained
    // during the wait doesn't change the outcome.
    const bool online = core->Online();
    const double latency = online ? config.loadLatency : std::min(kAdsOfflineLatency, config.loadLatency);
    core->services.After(latency, [self = weak_from_this(), online] {
      if (auto ad = self.lock()) ad->FinishLoad(online);
    });
  }

  bool IsLoaded() const override { return loaded_ && !destroyed_; }

  void Show() override {
    auto core = core_.lock();
    if (!core || destroyed_) return;
    core->Write(Line(*core, "show"));
    const AdFormatConfig& config = core->services.config().mobileAds.interstitial;
    std::string whyNot = loaded_ ? "" : "The ad is not ready to be shown";
    std::weak_ptr<InterstitialAd> self = weak_from_this();
    const bool shown = loaded_ && ShowFullScreen(
                                      core, "INTER", unit_, config,
                                      [self] {
                                        if (auto ad = self.lock()) ad->Closed();
                                      },
                                      whyNot);
    // Every attempt uses up the load, a failed one as well, so LoadAd has to succeed again before
    // the next Show.
    loaded_ = false;
    if (!shown) {
      core->Write(Line(*core, "show_failed").Add("message", whyNot));
      Later([whyNot](InterstitialAd& ad) {
        if (ad.OnAdFailedToShow) ad.OnAdFailedToShow({kAdsInternalError, whyNot});
      });
      return;
    }
    const MobileAdValue value = core->Paid(config);
    core->Write(Line(*core, "opened").Add("length", config.length));
    WritePaid(*core, config, value);
    Later([value](InterstitialAd& ad) {
      if (ad.OnAdOpening) ad.OnAdOpening();
      if (ad.OnAdPaid) ad.OnAdPaid(value);
    });
  }

  void Destroy() override {
    WriteDestroy();
    loaded_ = false;
  }

 private:
  void FinishLoad(bool online) {
    auto core = core_.lock();
    if (!core || destroyed_ || !loading_) return;
    // Cleared before the handlers run, so OnAdFailedToLoad can call LoadAd at once without being
    // ignored.
    loading_ = false;
    const AdFormatConfig& config = core->services.config().mobileAds.interstitial;
    std::optional<MobileAdError> error;
    // The roll is reached only when online; an offline failure uses up no random number.
    if (!online)
      error = MobileAdError{kAdsNetworkError, "Network error"};
    else if (core->services.Roll(Services::Stream::MobileAds, config.loadFailRate))
      error = MobileAdError{kAdsNoFill, "No fill"};
    if (error) {
      core->Write(Line(*core, "load_failed").Add("code", error->code).Add("message", error->message));
      if (OnAdFailedToLoad) OnAdFailedToLoad(*error);
      return;
    }
    loaded_ = true;
    core->Write(Line(*core, "loaded").Add("network", config.network));
    if (OnAdLoaded) OnAdLoaded();
  }
  void Closed() {
    auto core = core_.lock();
    if (!core) return;
    core->Write(Line(*core, "closed"));
    Later([](InterstitialAd& ad) {
      if (ad.OnAdClosed) ad.OnAdClosed();
    });
  }

  bool loading_ = false;
  bool loaded_ = false;
};

}  // namespace

StandInMobileAdsSdk::StandInMobileAdsSdk(Services& services) : core_(std::make_shared<Core>(services)) {}

StandInMobileAdsSdk::~StandInMobileAdsSdk() = default;

void StandInMobileAdsSdk::Initialize(std::function<void()> onComplete) {
  const double latency = core_->services.config().mobileAds.initLatency;
  core_->Write(core_->Line("initialize").Add("latency", latency));
  // Each call queues its own completion. If the SDK is released during the wait, onComplete is not
  // called.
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
  const double latency = online ? config.loadLatency : std::min(kAdsOfflineLatency, config.loadLatency);
  std::weak_ptr<Core> weak = core_;
  core_->services.After(latency, [weak, unit, online, loaded = std::move(loaded)] {
    auto core = weak.lock();
    if (!core) return;
    const AdFormatConfig& format = core->services.config().mobileAds.appOpen;
    std::optional<MobileAdError> error;
    if (!online)
      error = MobileAdError{kAdsNetworkError, "Network error"};
    else if (core->services.Roll(Services::Stream::MobileAds, format.loadFailRate))
      error = MobileAdError{kAdsNoFill, "No fill"};
    if (error) {
      core->Write(core->Line("load_failed")
                      .Add("format", "APPOPEN")
                      .Add("unit", unit)
                      .Add("code", error->code)
                      .Add("message", error->message));
      // The receiver gets either a null advert with an error or an advert without one.
      if (loaded) loaded(nullptr, error);
      return;
    }
    core->Write(core->Line("loaded").Add("format", "APPOPEN").Add("unit", unit).Add("network", format.network));
    // The receiver must keep this pointer: nothing here holds another, and the advert ends with
    // its last owner.
    if (loaded) loaded(std::make_shared<AppOpenAd>(weak, unit), std::nullopt);
  });
}

std::shared_ptr<MobileInterstitialAd> StandInMobileAdsSdk::CreateInterstitial(const std::string& unit) {
  core_->Write(core_->Line("create_interstitial").Add("unit", unit));
  // Starts unloaded and belongs to the caller alone; the SDK keeps no list of its adverts.
  return std::make_shared<InterstitialAd>(core_, unit);
}

}  // namespace engine
