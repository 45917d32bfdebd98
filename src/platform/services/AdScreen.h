#pragma once
// What the advertising stand-ins have on screen: at most one full-screen advert (interstitial,
// rewarded video or app-open advert, from either SDK) and the banner strip. The window's
// AdOverlay draws this and turns taps into Click and Close; headless, a full-screen advert
// closes by itself `closeDelay` seconds after its countdown.
//
// Timeline of one full-screen advert (real seconds since Show):
//   0 .. length   countdown; Close() now is an early close (the back key): no countdown end
//   length        onCountdownEnd (a rewarded video earns its reward here); closable from now
//   length+delay  headless only: closes by itself -> onClosed
// Hooks run inside the call that causes them (Close, Click or Update); main thread only.

#include <functional>
#include <optional>
#include <string>

#include "platform/math/Math.h"

namespace engine {

class Clock;

struct FullScreenAdView {
  std::string sdk;     // "mediation" or "mobileAds"
  std::string format;  // "INTER", "REWARDED", "APPOPEN"
  std::string unit;
  std::string placement;
  std::string network;
  double length = 5;  // countdown, real seconds
};

struct BannerView {
  std::string unit;
  std::string network;
  Color background = Color::Black();
};

class AdScreen {
 public:
  struct Hooks {
    std::function<void()> onCountdownEnd;
    std::function<void()> onClicked;
    std::function<void()> onClosed;
  };

  explicit AdScreen(const Clock& clock) : clock_(clock) {}

  // --- Full-screen advert ---
  // false (and nothing happens) while another advert is on screen.
  bool Show(FullScreenAdView ad, Hooks hooks);
  bool isShowing() const { return ad_.has_value(); }
  const FullScreenAdView* current() const { return ad_ ? &*ad_ : nullptr; }
  double Remaining() const;  // seconds of countdown left (0 when none)
  bool isClosable() const { return ad_ && countdownEnded_; }
  // The player closes the advert (close button, back key). false when nothing is shown.
  bool Close();
  // The player taps the advert. false when nothing is shown.
  bool Click();
  // Takes the advert away without telling anyone (its SDK is going away).
  void Discard() {
    ad_.reset();
    hooks_ = {};
  }
  // true in a window: only the player closes an advert. false (headless): it closes by itself.
  bool manualClose = false;
  double closeDelay = 0;

  // --- Banner ---
  void SetBanner(std::optional<BannerView> banner) { banner_ = std::move(banner); }
  const std::optional<BannerView>& banner() const { return banner_; }

  // Once a frame: ends countdowns, closes adverts that close by themselves.
  void Update();

 private:
  const Clock& clock_;
  std::optional<FullScreenAdView> ad_;
  Hooks hooks_;
  double shownAt_ = 0;
  bool countdownEnded_ = false;
  std::optional<BannerView> banner_;
};

}  // namespace engine
