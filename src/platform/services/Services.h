#pragma once
// The phone platform's SDKs, one engine subsystem. Each SDK sits behind its interface
// (MediationSdk, MobileAdsSdk, AnalyticsSdk, AttributionSdk, LocalNotifications, StoreReview,
// Haptics); by default each is a test-mode stand-in that behaves like the real one (latencies,
// failures, adverts on screen) and writes every event it receives or raises as one JSON line to
// its file in the data directory:
//
//   ads.jsonl (both advertising SDKs)   analytics.jsonl   attribution.jsonl
//   notifications.jsonl (+ notifications.json, the scheduled ones)   review.jsonl   haptics.jsonl
//   links.jsonl (links handed to the link opener)
//
//   Services& s = Services::Get();
//   s.mediation().LoadInterstitial(unit);
//   s.SetMediation(std::make_unique<RealSdk>());   // a phone build swaps in the real one
//
// Stand-ins run on real time (they go on while the game's time scale is 0) and draw their
// random outcomes from one seed (ServicesConfig::seed). Configure() may be called at any time;
// later operations follow the new settings. Main thread, except where an interface says
// otherwise.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/services/AdScreen.h"
#include "platform/services/Device.h"
#include "platform/services/ServiceEventLog.h"
#include "platform/services/ServicesConfig.h"

namespace engine {

class MediationSdk;
class MobileAdsSdk;
class AnalyticsSdk;
class AttributionSdk;
class LocalNotifications;
class StoreReview;
class Haptics;
class LinkOpener;

// A stand-in with per-frame work (timers of its own, threads to join).
class ServiceTicker {
 public:
  virtual ~ServiceTicker() = default;
  virtual void Tick() = 0;
  // Waits for the stand-in's threads to finish; what they produced is delivered by Tick.
  virtual void WaitForWork() {}
};

class Services : public Subsystem {
 public:
  // Event files.
  static constexpr const char* kAdsFile = "ads.jsonl";
  static constexpr const char* kAnalyticsFile = "analytics.jsonl";
  static constexpr const char* kAttributionFile = "attribution.jsonl";
  static constexpr const char* kNotificationsFile = "notifications.jsonl";
  static constexpr const char* kReviewFile = "review.jsonl";
  static constexpr const char* kHapticsFile = "haptics.jsonl";
  static constexpr const char* kLinksFile = "links.jsonl";

  // Random streams, one per stand-in, so one SDK's draws do not shift another's.
  enum class Stream { Mediation, MobileAds, Analytics, Review, Count };

  explicit Services(Engine& engine);
  ~Services() override;
  static Services& Get();

  // --- Settings ---
  // Reads the assets' config/services.json when the subsystem is created.
  const ServicesConfig& config() const { return config_; }
  // Also restarts the random streams from config.seed; "offline" makes the network unreachable.
  void Configure(ServicesConfig config);

  // --- The SDKs ---
  MediationSdk& mediation() { return *mediation_; }
  MobileAdsSdk& mobileAds() { return *mobileAds_; }
  AnalyticsSdk& analytics() { return *analytics_; }
  AttributionSdk& attribution() { return *attribution_; }
  LocalNotifications& notifications() { return *notifications_; }
  StoreReview& review() { return *review_; }
  Haptics& haptics() { return *haptics_; }
  LinkOpener& links() { return *links_; }
  // The application and the device (this machine unless a test or a phone build sets them).
  DeviceInfo& device() { return device_; }
  void SetMediation(std::unique_ptr<MediationSdk> sdk);
  void SetMobileAds(std::unique_ptr<MobileAdsSdk> sdk);
  void SetAnalytics(std::unique_ptr<AnalyticsSdk> sdk);
  void SetAttribution(std::unique_ptr<AttributionSdk> sdk);
  void SetNotifications(std::unique_ptr<LocalNotifications> service);
  void SetReview(std::unique_ptr<StoreReview> service);
  void SetHaptics(std::unique_ptr<Haptics> service);
  void SetLinks(std::unique_ptr<LinkOpener> opener);

  // The device's advertising identifier, answered on a later frame: (id, tracking enabled, error).
  void RequestAdvertisingIdentifier(std::function<void(const std::string&, bool, const std::string&)> answer);

  // --- For the stand-ins ---
  Engine& engine() { return engine_; }
  AdScreen& screen() { return screen_; }
  ServiceEventLog& events() { return events_; }
  // Whether the device reaches the network (Network's reachability; "offline" in the settings
  // and --offline make it unreachable).
  bool NetworkReachable() const;
  // Real seconds since start-up (the clock's, so tests and the headless runner drive it).
  double Now() const;
  // Runs `action` once `realSeconds` have passed, on a later frame (never in the calling one).
  // With an `owner`, the action is dropped if the owner is gone by then (a replaced stand-in).
  void After(double realSeconds, std::function<void()> action);
  void After(double realSeconds, std::function<void()> action, std::weak_ptr<const void> owner);
  // Runs `action` on the main thread: at once when called there, else from the main-thread queue.
  void RunOnMain(std::function<void()> action);
  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }
  // A uniform draw in [0, 1) from the stream; Roll(rate) is true with probability `rate`.
  double Random(Stream stream);
  bool Roll(Stream stream, double rate) { return rate > 0 && Random(stream) < rate; }

  // Threads of the stand-ins (a reward report, a dependency answer, a file read) finish on
  // their own time, so what they deliver may land a frame earlier or later from run to run.
  // Deterministic (headless runs, tests): every frame first waits for them, before the main
  // thread runs what they queued for it, so their results always land on the same frame (the
  // one after the frame that started them). Off (the window): no frame ever waits.
  void SetDeterministic(bool on) { deterministic_ = on; }
  bool deterministic() const { return deterministic_; }
  // Waits for every stand-in thread now (tests, tools).
  void WaitForBackgroundWork();

  // --- Subsystem ---
  void BeginFrame() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  struct Timer {
    double due;
    uint64_t order;
    int64_t frame;  // the frame it was set in: never run in that one
    std::function<void()> action;
    bool owned = false;
    std::weak_ptr<const void> owner;
  };
  Engine& engine_;
  std::thread::id mainThread_;
  bool deterministic_ = false;
  ServicesConfig config_;
  std::array<uint64_t, static_cast<size_t>(Stream::Count)> random_{};
  ServiceEventLog events_;
  AdScreen screen_;
  std::vector<Timer> timers_;
  uint64_t timerOrder_ = 0;
  std::unique_ptr<MediationSdk> mediation_;
  std::unique_ptr<MobileAdsSdk> mobileAds_;
  std::unique_ptr<AnalyticsSdk> analytics_;
  std::unique_ptr<AttributionSdk> attribution_;
  std::unique_ptr<LocalNotifications> notifications_;
  std::unique_ptr<StoreReview> review_;
  std::unique_ptr<Haptics> haptics_;
  std::unique_ptr<LinkOpener> links_;
  DeviceInfo device_ = DeviceInfo::ThisMachine();
};

}  // namespace engine
