/*
 * Simulates interstitial, rewarded and banner adverts using the services' timers, rolls, event log
 * and advert screen. A full-screen unit becomes ready through Load and FinishLoad; Show then
 * spends it and gives AdScreen hooks that lead to clicks, the reward and Hidden. The reward
 * callback runs on its own thread, and Tick holds back the close callback until that thread has
 * reported. Banners run on a repeating impression timer instead. Serial numbers let a late timer
 * recognise that a newer load or showing has replaced its own. Callbacks may be empty, so each is
 * tested before it is called.
 */
#include "platform/services/StandInMediationSdk.h"

#include <algorithm>
#include <cstdio>

#include "platform/log/Log.h"

namespace engine {
namespace {

// Error codes as the mediation SDK reports them.
constexpr int kNoFill = 204;
constexpr int kNoNetwork = -1009;
constexpr int kNotInitialized = -5601;
constexpr int kAlreadyShowing = -23;
constexpr int kNotReady = -24;
constexpr int kDisplayFailed = -4205;
constexpr double kOfflineLatency = 0.1;  // an offline request fails this fast

const char* PositionName(MediationBannerPosition p) {
  switch (p) {
    case MediationBannerPosition::TopLeft:
      return "TopLeft";
    case MediationBannerPosition::TopCenter:
      return "TopCenter";
    case MediationBannerPosition::TopRight:
      return "TopRight";
    case MediationBannerPosition::Centered:
      return "Centered";
    case MediationBannerPosition::BottomLeft:
      return "BottomLeft";
    case MediationBannerPosition::BottomCenter:
      return "BottomCenter";
    case MediationBannerPosition::BottomRight:
      return "BottomRight";
  }
  return "BottomCenter";
}

// Writes red, green, blue and alpha as two hex digits each. Channels are clamped to 0..1 and
// rounded by adding 0.5 before the cast, so (1, 0.5, 0, 1) becomes "#ff8000ff": 0.5 * 255 + 0.5 is
// 128, hex 80.
std::string ColorText(Color c) {
  auto byte = [](float v) { return static_cast<unsigned>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return text;
}

}  // namespace

std::string MediationAdInfo::ToString() const {
  return "[MediationAdInfo adUnitIdentifier: " + adUnitIdentifier + ", adFormat: " + adFormat +
         ", networkName: " + networkName + ", placement: " + placement + ", revenue: " + std::to_string(revenue) + "]";
}

std::string MediationErrorInfo::ToString() const { return "code: " + std::to_string(code) + ", message: " + message; }

StandInMediationSdk::StandInMediationSdk(Services& services) : services_(services) {}

StandInMediationSdk::~StandInMediationSdk() {
  // The thread's function captures this and writes rewardReported_ at its end, so it must finish
  // before the members go away.
  if (rewardThread_.joinable()) rewardThread_.join();
  // What is on screen calls back into this object: take it down quietly.
  AdScreen& screen = services_.screen();
  // The screen may hold an advert or banner that is not from here, so the sdk name and the unit
  // are compared before anything is removed.
  if (screen.current() && screen.current()->sdk == "mediation") screen.Discard();
  if (screen.banner() && banners_.count(screen.banner()->unit)) screen.SetBanner(std::nullopt);
}

JsonLine& StandInMediationSdk::Line(const char* event) {
  return services_.events().Begin().Add("sdk", "mediation").Add("event", event);
}

// --- Start-up -------------------------------------------------------------------------------

void StandInMediationSdk::SetSdkKey(const std::string& sdkKey) {
  sdkKey_ = sdkKey;
  JsonLine& l = Line("set_sdk_key").Add("keySet", !sdkKey.empty());
  services_.events().Append(Services::kAdsFile, l);
}

void StandInMediationSdk::SetOnSdkInitialized(std::function<void()> callback) { onInitialized_ = std::move(callback); }

void StandInMediationSdk::InitializeSdk() {
  // A repeated call during start-up or after it is logged and dropped, so onInitialized_ runs at
  // most once.
  if (initializing_ || initialized_) {
    services_.events().Append(Services::kAdsFile, Line("initialize_ignored"));
    return;
  }
  initializing_ = true;
  const double latency = services_.config().mediation.initLatency;
  services_.events().Append(Services::kAdsFile,
                            Line("initialize").Add("keySet", !sdkKey_.empty()).Add("latency", latency));
  Later(latency, [this] {
    // Both flags change before the callback, so a load requested inside it already counts as
    // initialised and does not fail with kNotInitialized.
    initializing_ = false;
    initialized_ = true;
    services_.events().Append(Services::kAdsFile, Line("initialized"));
    if (onInitialized_) onInitialized_();
  });
}

void StandInMediationSdk::ShowMediationDebugger() {
  services_.events().Append(Services::kAdsFile, Line("mediation_debugger"));
}

void StandInMediationSdk::SetVerboseLogging(bool on) {
  services_.events().Append(Services::kAdsFile, Line("verbose_logging").Add("on", on));
}

// --- Loading --------------------------------------------------------------------------------

const AdFormatConfig& StandInMediationSdk::FormatOf(Kind kind) const {
  return kind == Kind::Interstitial ? services_.config().mediation.interstitial : services_.config().mediation.rewarded;
}

const char* StandInMediationSdk::FormatName(Kind kind) { return kind == Kind::Interstitial ? "INTER" : "REWARDED"; }

MediationAdInfo StandInMediationSdk::InfoFor(Kind kind, const std::string& unit, const std::string& placement) const {
  const AdFormatConfig& format = FormatOf(kind);
  return {unit, FormatName(kind), format.network, placement, format.revenue};
}

bool StandInMediationSdk::isLoading(const std::string& unit) const {
  for (const auto& [key, state] : units_)
    if (key.second == unit && state.loading) return true;
  return false;
}

void StandInMediationSdk::SetInterstitialCallbacks(InterstitialCallbacks callbacks) { inter_ = std::move(callbacks); }
void StandInMediationSdk::SetRewardedCallbacks(RewardedCallbacks callbacks) { rewarded_ = std::move(callbacks); }
void StandInMediationSdk::SetBannerCallbacks(BannerCallbacks callbacks) { banner_ = std::move(callbacks); }

void StandInMediationSdk::LoadInterstitial(const std::string& unit) { Load(Kind::Interstitial, unit); }
void StandInMediationSdk::LoadRewardedAd(const std::string& unit) { Load(Kind::Rewarded, unit); }

bool StandInMediationSdk::IsInterstitialReady(const std::string& unit) const {
  const auto it = units_.find({Kind::Interstitial, unit});
  return it != units_.end() && it->second.ready;
}

bool StandInMediationSdk::IsRewardedAdReady(const std::string& unit) const {
  const auto it = units_.find({Kind::Rewarded, unit});
  return it != units_.end() && it->second.ready;
}

// A unit holds at most one advert: a request is ignored while one is loading or ready, and loading
// can start again only after a failed load or after Show has spent the advert. An ignored request
// gets no callback of its own.
void StandInMediationSdk::Load(Kind kind, const std::string& unit) {
  Unit& state = UnitOf(kind, unit);
  JsonLine& l = Line("load").Add("format", FormatName(kind)).Add("unit", unit);
  if (state.loading || state.ready) {
    l.Add("ignored", state.loading ? "already loading" : "already loaded");
    services_.events().Append(Services::kAdsFile, l);
    return;
  }
  services_.events().Append(Services::kAdsFile, l);
  state.loading = true;
  // FinishLoad compares this number, so a timer belonging to an older request cannot finish a
  // newer one.
  const uint64_t serial = ++state.serial;
  // A request that never leaves the device fails fast.
  std::optional<MediationErrorInfo> early;
  // Decided at the time of the request; a network lost during the latency no longer fails the
  // load. Missing initialisation is reported ahead of a missing network.
  if (!initialized_)
    early = MediationErrorInfo{kNotInitialized, "SDK not initialized"};
  else if (!services_.NetworkReachable())
    early = MediationErrorInfo{kNoNetwork, "No network connection"};
  // An early failure takes 0.1 s, or the load latency if that is shorter: a latency of 2 gives
  // 0.1, while a latency of 0.05 stays 0.05.
  const double latency = early ? std::min(kOfflineLatency, FormatOf(kind).loadLatency) : FormatOf(kind).loadLatency;
  Later(latency, [this, kind, unit, serial, early] { FinishLoad(kind, unit, serial, early); });
}

void StandInMediationSdk::FinishLoad(Kind kind, const std::string& unit, uint64_t serial,
                                     const std::optional<MediationErrorInfo>& early) {
  Unit& state = UnitOf(kind, unit);
  if (state.serial != serial || !state.loading) return;
  // Cleared before any callback, so onLoadFailed can call Load again without being ignored as
  // already loading. In the same way ready is set before onLoaded, which can therefore show the
  // advert at once.
  state.loading = false;
  MediationErrorInfo error;
  // An early error wins without calling Roll, so loadFailRate applies only to requests that got
  // past the start-up and network checks.
  if (early) {
    error = *early;
  } else if (services_.Roll(Services::Stream::Mediation, FormatOf(kind).loadFailRate)) {
    error = {kNoFill, "No fill"};
  } else {
    state.ready = true;
    const MediationAdInfo info = InfoFor(kind, unit, "");
    services_.events().Append(
        Services::kAdsFile,
        Line("loaded").Add("format", FormatName(kind)).Add("unit", unit).Add("network", info.networkName));
    const auto& callback = kind == Kind::Interstitial ? inter_.onLoaded : rewarded_.onLoaded;
    if (callback) callback(unit, info);
    return;
  }
  services_.events().Append(Services::kAdsFile, Line("load_failed")
                                                    .Add("format", FormatName(kind))
                                                    .Add("unit", unit)
                                                    .Add("code", error.code)
                                                    .Add("message", error.message));
  const auto& callback = kind == Kind::Interstitial ? inter_.onLoadFailed : rewarded_.onLoadFailed;
  if (callback) callback(unit, error);
}

// --- Showing --------------------------------------------------------------------------------

void StandInMediationSdk::ShowInterstitial(const std::string& unit, const std::string& placement) {
  Show(Kind::Interstitial, unit, placement);
}

void StandInMediationSdk::ShowRewardedAd(const std::string& unit, const std::string& placement) {
  Show(Kind::Rewarded, unit, placement);
}

void StandInMediationSdk::DisplayFailed(Kind kind, const std::string& unit, const std::string& placement,
                                        MediationErrorInfo error) {
  services_.events().Append(Services::kAdsFile, Line("display_failed")
                                                    .Add("format", FormatName(kind))
                                                    .Add("unit", unit)
                                                    .Add("placement", placement)
                                                    .Add("code", error.code)
                                                    .Add("message", error.message));
  const MediationAdInfo info = InfoFor(kind, unit, placement);
  // The callback goes through Later with no delay instead of being called directly inside Show.
  // The error and info are captured by copy because they must outlast this call.
  Later(0, [this, kind, unit, error, info] {
    const auto& callback = kind == Kind::Interstitial ? inter_.onDisplayFailed : rewarded_.onDisplayFailed;
    if (callback) callback(unit, error, info);
  });
}

// The order of the checks decides what is lost. An advert refused because another is showing stays
// ready and can be shown later. Once ready has been cleared, a failed roll costs the advert, and a
// new load is needed before the next show.
void StandInMediationSdk::Show(Kind kind, const std::string& unit, const std::string& placement) {
  Unit& state = UnitOf(kind, unit);
  services_.events().Append(Services::kAdsFile,
                            Line("show").Add("format", FormatName(kind)).Add("unit", unit).Add("placement", placement));
  if (!state.ready) return DisplayFailed(kind, unit, placement, {kNotReady, "Ad not ready"});
  if (services_.screen().isShowing())
    return DisplayFailed(kind, unit, placement, {kAlreadyShowing, "Another full-screen ad is showing"});
  state.ready = false;  // an advert is shown once, whatever happens next
  if (services_.Roll(Services::Stream::Mediation, FormatOf(kind).showFailRate))
    return DisplayFailed(kind, unit, placement, {kDisplayFailed, "Ad display failed"});

  const MediationAdInfo info = InfoFor(kind, unit, placement);
  FullScreenAdView view{"mediation", FormatName(kind), unit, placement, info.networkName, FormatOf(kind).length};
  AdScreen::Hooks hooks;
  // Only a rewarded advert gives a reward, and it does so when its countdown ends rather than when
  // it closes. The hooks keep copies of info because they can run after Show has returned.
  if (kind == Kind::Rewarded) hooks.onCountdownEnd = [this, info] { StartReward(info); };
  hooks.onClicked = [this, kind, info] {
    services_.events().Append(Services::kAdsFile,
                              Line("clicked").Add("format", FormatName(kind)).Add("unit", info.adUnitIdentifier));
    Later(0, [this, kind, info] {
      const auto& callback = kind == Kind::Interstitial ? inter_.onClicked : rewarded_.onClicked;
      if (callback) callback(info.adUnitIdentifier, info);
    });
  };
  hooks.onClosed = [this, kind, info] { Hidden(kind, info); };
  services_.screen().Show(view, std::move(hooks));
  services_.events().Append(Services::kAdsFile, Line("displayed")
                                                    .Add("format", FormatName(kind))
                                                    .Add("unit", unit)
                                                    .Add("placement", placement)
                                                    .Add("length", view.length));
  // For an interstitial, onDisplayed comes before the revenue report; a rewarded advert gets just
  // the revenue report.
  Later(0, [this, kind, info] {
    if (kind == Kind::Interstitial && inter_.onDisplayed) inter_.onDisplayed(info.adUnitIdentifier, info);
    PaidImpression(info, kind == Kind::Interstitial ? inter_.onRevenuePaid : rewarded_.onRevenuePaid);
  });
}

void StandInMediationSdk::PaidImpression(const MediationAdInfo& info, const MediationSdk::UnitInfo& callback) {
  services_.events().Append(Services::kAdsFile, Line("revenue_paid")
                                                    .Add("unit", info.adUnitIdentifier)
                                                    .Add("format", info.adFormat)
                                                    .Add("network", info.networkName)
                                                    .Add("placement", info.placement)
                                                    .Add("revenue", info.revenue));
  if (callback) callback(info.adUnitIdentifier, info);
}

void StandInMediationSdk::StartReward(const MediationAdInfo& info) {
  const MediationReward reward;
  services_.events().Append(Services::kAdsFile, Line("reward")
                                                    .Add("unit", info.adUnitIdentifier)
                                                    .Add("placement", info.placement)
                                                    .Add("label", reward.label)
                                                    .Add("amount", reward.amount));
  // Assigning to a std::thread that is still joinable ends the program, so the previous one is
  // joined first.
  if (rewardThread_.joinable()) rewardThread_.join();
  // Both flags are set before the thread starts; resetting rewardReported_ afterwards could wipe
  // out a report the thread had already made.
  rewardReported_ = false;
  rewardPending_ = true;
  // The callback is captured by copy, so replacing the rewarded callbacks meanwhile does not
  // disturb a running report.
  rewardThread_ = std::thread([callback = rewarded_.onReceivedReward, info, reward, this] {
    // An exception that left the thread function would end the program. After one is caught here
    // the report below is still made, so a parked close does not wait forever.
    try {
      if (callback) callback(info.adUnitIdentifier, reward, info);
    } catch (const std::exception& e) {
      Log::Error(std::string("[Services] the reward receiver failed: ") + e.what());
    }
    rewardReported_ = true;
  });
}

void StandInMediationSdk::Hidden(Kind kind, const MediationAdInfo& info) {
  services_.events().Append(Services::kAdsFile, Line("hidden")
                                                    .Add("format", FormatName(kind))
                                                    .Add("unit", info.adUnitIdentifier)
                                                    .Add("placement", info.placement));
  auto deliver = [this, kind, info] {
    const auto& callback = kind == Kind::Interstitial ? inter_.onHidden : rewarded_.onHidden;
    if (callback) callback(info.adUnitIdentifier, info);
  };
  // With the default closeDelay of 0 the advert closes as its countdown ends, when the reward may
  // still be on its thread; the close is then parked for Tick. If it closes later, once
  // rewardPending_ is false again, the callback goes out directly, as an interstitial's does.
  if (kind == Kind::Rewarded && rewardPending_)
    pendingHidden_ = std::move(deliver);  // after the reward's report (Tick)
  else
    Later(0, std::move(deliver));
}

// Waits for the thread but leaves rewardPending_ and pendingHidden_ as they are, so a Tick is
// still needed to send a parked close.
void StandInMediationSdk::WaitForWork() {
  if (rewardThread_.joinable()) rewardThread_.join();
}

void StandInMediationSdk::Tick() {
  if (rewardPending_ && rewardReported_) {
    // Setting rewardReported_ is the last thing the thread does, so this join is short.
    // rewardPending_ is cleared even when no close is parked, which lets a later Hidden deliver
    // directly; the exchange empties pendingHidden_ so that a close is sent once.
    if (rewardThread_.joinable()) rewardThread_.join();
    rewardPending_ = false;
    // What the reward thread queued runs at the start of the next frame; the close after it.
    if (pendingHidden_) Later(0, std::exchange(pendingHidden_, {}));
  }
}

// --- Banner ---------------------------------------------------------------------------------

void StandInMediationSdk::CreateBanner(const std::string& unit, MediationBannerPosition position) {
  // operator[] adds the entry or finds the existing one, so creating a unit again changes its
  // position and keeps its extras, background and shown state.
  Banner& banner = banners_[unit];
  banner.position = position;
  services_.events().Append(Services::kAdsFile,
                            Line("create_banner").Add("unit", unit).Add("position", PositionName(position)));
}

void StandInMediationSdk::SetBannerExtraParameter(const std::string& unit, const std::string& key,
                                                  const std::string& value) {
  banners_[unit].extras[key] = value;
  services_.events().Append(Services::kAdsFile,
                            Line("banner_extra_parameter").Add("unit", unit).Add("key", key).Add("value", value));
}

void StandInMediationSdk::SetBannerBackgroundColor(const std::string& unit, Color color) {
  banners_[unit].background = color;
  services_.events().Append(Services::kAdsFile,
                            Line("banner_background").Add("unit", unit).Add("color", ColorText(color)));
}

void StandInMediationSdk::ShowBanner(const std::string& unit) {
  const auto it = banners_.find(unit);
  JsonLine& l = Line("show_banner").Add("unit", unit);
  if (it == banners_.end()) {
    services_.events().Append(Services::kAdsFile, l.Add("ignored", "no banner created"));
    return;
  }
  services_.events().Append(Services::kAdsFile, l);
  Banner& banner = it->second;
  banner.shown = true;
  // Each showing gets a new serial, which ends the impression chain of the previous one; otherwise
  // two calls would leave two timers reporting revenue side by side.
  const uint64_t serial = ++banner.serial;
  const AdFormatConfig& format = services_.config().mediation.banner;
  // When the network is unreachable, Roll is not called. Either failure is only logged and starts
  // no timer, so the next attempt is the next ShowBanner call.
  if (!services_.NetworkReachable() || services_.Roll(Services::Stream::Mediation, format.loadFailRate)) {
    const bool offline = !services_.NetworkReachable();
    services_.events().Append(Services::kAdsFile, Line("banner_load_failed")
                                                      .Add("unit", unit)
                                                      .Add("code", offline ? kNoNetwork : kNoFill)
                                                      .Add("message", offline ? "No network connection" : "No fill"));
    return;
  }
  Later(format.loadLatency, [this, unit, serial] { BannerImpression(unit, serial); });
}

void StandInMediationSdk::BannerImpression(const std::string& unit, uint64_t serial) {
  const auto it = banners_.find(unit);
  if (it == banners_.end() || !it->second.shown || it->second.serial != serial) return;
  const AdFormatConfig& format = services_.config().mediation.banner;
  // The view is built anew for each impression, so a background colour set since the last one
  // appears at the next refresh.
  services_.screen().SetBanner(BannerView{unit, format.network, it->second.background});
  PaidImpression({unit, "BANNER", format.network, "", format.revenue}, banner_.onRevenuePaid);
  // With a load latency of 1 and a refresh of 30, impressions fall about 1, 31 and 61 seconds
  // after ShowBanner.
  const double refresh = services_.config().mediation.bannerRefresh;
  if (refresh > 0) Later(refresh, [this, unit, serial] { BannerImpression(unit, serial); });
}

void StandInMediationSdk::DestroyBanner(const std::string& unit) {
  services_.events().Append(Services::kAdsFile, Line("destroy_banner").Add("unit", unit));
  banners_.erase(unit);
  // Another unit's banner may be the one on screen, and it is left there.
  if (services_.screen().banner() && services_.screen().banner()->unit == unit)
    services_.screen().SetBanner(std::nullopt);
}

}  // namespace engine
