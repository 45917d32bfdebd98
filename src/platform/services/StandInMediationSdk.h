#pragma once
// The mediation SDK in test mode. Loads finish after the format's latency and fail at its
// load-failure rate ("No fill"), or at once when the network is unreachable or the SDK is not
// initialised; a loaded advert shows on the AdScreen (or fails to display at the show-failure
// rate), pays one impression when displayed, and reports its close when the screen closes it.
// A rewarded video earns its reward at the end of its countdown, reported from a thread of its
// own; its close is reported only after that report was delivered and one more frame began, so
// the reward always reaches the game before the close. Everything lands in "ads.jsonl" with
// "sdk":"mediation". The SDK key is kept, never written.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/services/MediationSdk.h"
#include "platform/services/Services.h"

namespace engine {

class StandInMediationSdk : public MediationSdk, public ServiceTicker {
 public:
  explicit StandInMediationSdk(Services& services);
  ~StandInMediationSdk() override;

  void SetSdkKey(const std::string& sdkKey) override;
  void SetOnSdkInitialized(std::function<void()> callback) override;
  void InitializeSdk() override;
  bool IsInitialized() const override { return initialized_; }
  void ShowMediationDebugger() override;
  void SetVerboseLogging(bool on) override;

  void SetInterstitialCallbacks(InterstitialCallbacks callbacks) override;
  void LoadInterstitial(const std::string& unit) override;
  bool IsInterstitialReady(const std::string& unit) const override;
  void ShowInterstitial(const std::string& unit, const std::string& placement) override;

  void SetRewardedCallbacks(RewardedCallbacks callbacks) override;
  void LoadRewardedAd(const std::string& unit) override;
  bool IsRewardedAdReady(const std::string& unit) const override;
  void ShowRewardedAd(const std::string& unit, const std::string& placement) override;

  void SetBannerCallbacks(BannerCallbacks callbacks) override;
  void CreateBanner(const std::string& unit, MediationBannerPosition position) override;
  void SetBannerExtraParameter(const std::string& unit, const std::string& key, const std::string& value) override;
  void SetBannerBackgroundColor(const std::string& unit, Color color) override;
  void ShowBanner(const std::string& unit) override;
  void DestroyBanner(const std::string& unit) override;

  void Tick() override;
  void WaitForWork() override;

  // For tests and tools.
  bool hasSdkKey() const { return !sdkKey_.empty(); }
  bool isLoading(const std::string& unit) const;

 private:
  enum class Kind { Interstitial, Rewarded };
  struct Unit {
    bool loading = false;
    bool ready = false;
    uint64_t serial = 0;  // bumps with every load, so a stale completion is ignored
  };
  struct Banner {
    MediationBannerPosition position = MediationBannerPosition::BottomCenter;
    Color background = Color::Black();
    std::map<std::string, std::string> extras;
    bool shown = false;
    uint64_t serial = 0;
  };

  const AdFormatConfig& FormatOf(Kind kind) const;
  static const char* FormatName(Kind kind);
  Unit& UnitOf(Kind kind, const std::string& unit) { return units_[{kind, unit}]; }
  void Load(Kind kind, const std::string& unit);
  void FinishLoad(Kind kind, const std::string& unit, uint64_t serial, const std::optional<MediationErrorInfo>& early);
  void Show(Kind kind, const std::string& unit, const std::string& placement);
  void DisplayFailed(Kind kind, const std::string& unit, const std::string& placement, MediationErrorInfo error);
  MediationAdInfo InfoFor(Kind kind, const std::string& unit, const std::string& placement) const;
  void PaidImpression(const MediationAdInfo& info, const MediationSdk::UnitInfo& callback);
  void Hidden(Kind kind, const MediationAdInfo& info);
  void StartReward(const MediationAdInfo& info);
  void BannerImpression(const std::string& unit, uint64_t serial);
  JsonLine& Line(const char* event);

  void Later(double seconds, std::function<void()> action) { services_.After(seconds, std::move(action), life_); }

  Services& services_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);  // timers die with this object
  std::string sdkKey_;
  bool initializing_ = false;
  bool initialized_ = false;
  std::function<void()> onInitialized_;
  InterstitialCallbacks inter_;
  RewardedCallbacks rewarded_;
  BannerCallbacks banner_;
  std::map<std::pair<Kind, std::string>, Unit> units_;
  std::map<std::string, Banner> banners_;

  // The reward in flight: a thread reports it; the close waits for it.
  std::thread rewardThread_;
  std::atomic<bool> rewardReported_{false};
  bool rewardPending_ = false;  // a reward thread was started and its close not released yet
  std::function<void()> pendingHidden_;
};

}  // namespace engine
