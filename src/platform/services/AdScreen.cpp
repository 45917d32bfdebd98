/*
 * Keeps at most one full-screen advert and times it in real seconds from Show; Update ends its
 * countdown once and, without manualClose, closes it.
 */
#include "platform/services/AdScreen.h"

#include <algorithm>

#include "platform/time/Clock.h"

namespace engine {

bool AdScreen::Show(FullScreenAdView ad, Hooks hooks) {
  if (ad_) return false;
  ad_ = std::move(ad);
  hooks_ = std::move(hooks);
  shownAt_ = clock_.realtimeSinceStartup();
  countdownEnded_ = false;
  return true;
}

double AdScreen::Remaining() const {
  if (!ad_) return 0;
  return std::max(0.0, ad_->length - (clock_.realtimeSinceStartup() - shownAt_));
}

bool AdScreen::Close() {
  if (!ad_) return false;
  // The hooks are moved out and the state is emptied before onClosed runs, so that hook can call
  // Show for the next advert without being refused.
  Hooks hooks = std::move(hooks_);
  ad_.reset();
  hooks_ = {};
  if (hooks.onClosed) hooks.onClosed();
  return true;
}

bool AdScreen::Click() {
  if (!ad_) return false;
  if (hooks_.onClicked) hooks_.onClicked();
  return true;
}

void AdScreen::Update() {
  if (!ad_) return;
  const double elapsed = clock_.realtimeSinceStartup() - shownAt_;
  if (!countdownEnded_ && elapsed >= ad_->length) {
    countdownEnded_ = true;
    if (hooks_.onCountdownEnd) hooks_.onCountdownEnd();
  }
  // The hook above may have emptied ad_, so it is tested again. With length 5 and closeDelay 2 the
  // advert closes at 7 seconds.
  if (ad_ && countdownEnded_ && !manualClose && elapsed >= ad_->length + closeDelay) Close();
}

}  // namespace engine
