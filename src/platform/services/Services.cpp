#include "platform/services/Services.h"

#include <algorithm>
#include <filesystem>

#include "platform/log/Log.h"
#include "platform/services/Network.h"
#include "platform/services/StandInAnalytics.h"
#include "platform/services/StandInAttribution.h"
#include "platform/services/StandInHaptics.h"
#include "platform/services/StandInMediationSdk.h"
#include "platform/services/StandInMobileAdsSdk.h"
#include "platform/services/StandInNotifications.h"
#include "platform/services/StandInStoreReview.h"
#include "platform/services/LinkOpener.h"

namespace engine {
namespace {

// Advances the state by a fixed odd step and returns a scrambled copy, so the caller's state alone
// decides all later draws.
uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A missing file gives a warning and the built-in defaults; a file that exists but cannot be read
// or parsed is handled by Load, which logs an error.
ServicesConfig DefaultConfig(const Engine& engine) {
  const std::filesystem::path file = engine.config().assetsDir / ServicesConfig::kDefaultFile;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    Log::Warning("[Services] " + file.string() + " not found; using the default service settings");
    return {};
  }
  return ServicesConfig::Load(file);
}

// The cast is null for an SDK that is not a ServiceTicker, such as a replacement with no per-frame
// work, and the call then does nothing.
template <class T>
void TickIfStandIn(T* sdk) {
  if (auto* ticker = dynamic_cast<ServiceTicker*>(sdk)) ticker->Tick();
}

template <class T>
void WaitIfStandIn(T* sdk) {
  if (auto* ticker = dynamic_cast<ServiceTicker*>(sdk)) ticker->WaitForWork();
}

}  // namespace

Services::Services(Engine& engine)
    : engine_(engine),
      mainThread_(std::this_thread::get_id()),
      events_(engine.config().dataDir, engine.clock()),
      screen_(engine.clock()) {
  Configure(DefaultConfig(engine));
  mediation_ = std::make_unique<StandInMediationSdk>(*this);
  mobileAds_ = std::make_unique<StandInMobileAdsSdk>(*this);
  analytics_ = std::make_unique<StandInAnalytics>(*this);
  attribution_ = std::make_unique<StandInAttribution>(*this);
  notifications_ = std::make_unique<StandInNotifications>(*this);
  review_ = std::make_unique<StandInStoreReview>(*this);
  haptics_ = std::make_unique<StandInHaptics>(*this);
  links_ = std::make_unique<StandInLinkOpener>(*this);
}

Services::~Services() {
  // Stand-ins go first (they join their threads and may still write), then the event log,
  // which writes out what is left.
  haptics_.reset();
  links_.reset();
  review_.reset();
  notifications_.reset();
  attribution_.reset();
  analytics_.reset();
  mobileAds_.reset();
  mediation_.reset();
  timers_.clear();
}

Services& Services::Get() { return Engine::Get().Service<Services>(); }

void Services::Configure(ServicesConfig config) {
  config_ = std::move(config);
  for (size_t i = 0; i < random_.size(); ++i) {
    // The index is mixed into the seed so that each stream starts somewhere else. Counting from 1
    // keeps stream 0 from using the bare seed, as 0 times the constant would leave it unchanged.
    uint64_t state = config_.seed ^ (0xa0761d6478bd642fULL * (i + 1));
    random_[i] = SplitMix(state);
  }
  screen_.closeDelay = config_.closeDelay;
  // Works one way only: settings without "offline" leave the current reachability as it is,
  // including one set by a test.
  if (config_.offline) Network::SetReachability(NetworkReachability::NotReachable);
}

// A null pointer is ignored here and in the setters below, so the accessors, which dereference
// without a check, keep an object to return.
void Services::SetMediation(std::unique_ptr<MediationSdk> sdk) {
  if (sdk) mediation_ = std::move(sdk);
}
void Services::SetMobileAds(std::unique_ptr<MobileAdsSdk> sdk) {
  if (sdk) mobileAds_ = std::move(sdk);
}
void Services::SetAnalytics(std::unique_ptr<AnalyticsSdk> sdk) {
  if (sdk) analytics_ = std::move(sdk);
}
void Services::SetAttribution(std::unique_ptr<AttributionSdk> sdk) {
  if (sdk) attribution_ = std::move(sdk);
}
void Services::SetNotifications(std::unique_ptr<LocalNotifications> service) {
  if (service) notifications_ = std::move(service);
}
void Services::SetReview(std::unique_ptr<StoreReview> service) {
  if (service) review_ = std::move(service);
}
void Services::SetLinks(std::unique_ptr<LinkOpener> opener) {
  if (opener) links_ = std::move(opener);
}

void Services::SetHaptics(std::unique_ptr<Haptics> service) {
  if (service) haptics_ = std::move(service);
}

void Services::RequestAdvertisingIdentifier(std::function<void(const std::string&, bool, const std::string&)> answer) {
  if (!answer) return;
  // A test device with limited ad tracking: the zero identifier, tracking off.
  events_.Append(kAdsFile, events_.Begin().Add("sdk", "device").Add("event", "advertising_id_request"));
  // A delay of 0 still means a later frame, because Update skips timers set in the current one.
  After(0, [this, answer = std::move(answer)] {
    const std::string id = "00000000-0000-0000-0000-000000000000";
    events_.Append(kAdsFile, events_.Begin()
                                 .Add("sdk", "device")
                                 .Add("event", "advertising_id")
                                 .Add("id", id)
                                 .Add("trackingEnabled", false));
    answer(id, false, "");
  });
}

bool Services::NetworkReachable() const { return Network::Reachability() != NetworkReachability::NotReachable; }

double Services::Now() const { return engine_.clock().realtimeSinceStartup(); }

void Services::After(double realSeconds, std::function<void()> action) {
  if (!action) return;
  // A negative delay counts as 0. The order number settles ties between timers due at the same
  // moment.
  timers_.push_back(
      {Now() + std::max(0.0, realSeconds), timerOrder_++, engine_.clock().frameCount(), std::move(action), false, {}});
}

void Services::After(double realSeconds, std::function<void()> action, std::weak_ptr<const void> owner) {
  if (!action) return;
  timers_.push_back({Now() + std::max(0.0, realSeconds), timerOrder_++, engine_.clock().frameCount(), std::move(action),
                     true, std::move(owner)});
}

void Services::RunOnMain(std::function<void()> action) {
  if (!action) return;
  if (IsMainThread())
    action();
  else
    engine_.mainThread().Post(std::move(action));
}

double Services::Random(Stream stream) {
  uint64_t& state = random_[static_cast<size_t>(stream)];
  // Dropping 11 of 64 bits leaves 53, as many as a double holds exactly. Scaling by 2^-53 gives 0
  // at the lowest and 1 - 2^-53 at the highest, so 1 is never returned and Roll with a rate of 1
  // always succeeds.
  return static_cast<double>(SplitMix(state) >> 11) * 0x1.0p-53;
}

void Services::WaitForBackgroundWork() {
  WaitIfStandIn(mediation_.get());
  WaitIfStandIn(mobileAds_.get());
  WaitIfStandIn(analytics_.get());
  WaitIfStandIn(notifications_.get());
  WaitIfStandIn(review_.get());
}

void Services::BeginFrame() {
  // Before the frame's main-thread queue runs: a thread that answers late still lands its answer
  // in this frame, as one that answered at once does.
  if (deterministic_) WaitForBackgroundWork();
}

void Services::Update() {
  if (deterministic_) WaitForBackgroundWork();  // work started since the frame began
  // Timers due now, in due order; ones set while these run wait for a later frame.
  const double now = Now();
  const int64_t frame = engine_.clock().frameCount();
  // Due timers are moved out before any runs, so an action may call After and grow timers_ without
  // disturbing this loop.
  std::vector<Timer> due;
  for (size_t i = 0; i < timers_.size();) {
    // Both tests must hold. A timer set in frame 10 with delay 0 is already due, yet runs in frame
    // 11 at the earliest.
    if (timers_[i].due <= now && timers_[i].frame < frame) {
      due.push_back(std::move(timers_[i]));
      // The last timer fills the gap and i stays put, so the moved one is examined next. This
      // breaks the list's order, which is why the due timers are sorted below.
      timers_[i] = std::move(timers_.back());
      timers_.pop_back();
    } else {
      ++i;
    }
  }
  std::sort(due.begin(), due.end(),
            [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  for (Timer& t : due) {
    // Checked just before each action, since an earlier action in this same pass may have released
    // the owner.
    if (t.owned && t.owner.expired()) continue;
    // An exception ends only this action; the other due timers still run.
    try {
      t.action();
    } catch (const std::exception& e) {
      Log::Error(std::string("[Services] a service callback failed: ") + e.what());
    }
  }
  // Each piece on its own: one that fails is logged and the others still run.
  auto guarded = [](const char* what, auto&& step) {
    try {
      step();
    } catch (const std::exception& e) {
      Log::Error(std::string("[Services] ") + what + " failed: " + e.what());
    }
  };
  guarded("a stand-in", [this] {
    TickIfStandIn(mediation_.get());
    TickIfStandIn(mobileAds_.get());
    TickIfStandIn(analytics_.get());
    TickIfStandIn(notifications_.get());
    TickIfStandIn(review_.get());
  });
  guarded("the advert screen", [this] { screen_.Update(); });
  events_.Tick(now);
}

void Services::OnApplicationPause(bool paused) {
  // Waits for the disk here, because a phone may end a paused application without another call.
  if (paused) events_.FlushAndWait();
}

void Services::OnApplicationQuit() { events_.FlushAndWait(); }

}  // namespace engine
