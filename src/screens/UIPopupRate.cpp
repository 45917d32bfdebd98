/*
 * Turns a star press into a filled row of stars, a saved flag and a delayed close. The button
 * callbacks and the delayed call hold a Ref, so they do nothing once the popup is gone.
 */
#include "screens/UIPopupRate.h"

#include "platform/render/Sprite.h"
#include "platform/storage/Preferences.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIImage.h"
#include "services/InAppReviewClient.h"

namespace lumora {

void UIPopupRate::Awake() {
  UICore::Awake();
  const engine::Ref<UIPopupRate> self(this);
  for (size_t i = 0; i < btnStars.size(); ++i)
    if (engine::Button* b = btnStars[i].get())
      b->onClick.AddListener([self, star = static_cast<int>(i) + 1] {
        if (UIPopupRate* live = self.get()) live->Rate(star);
      });
  if (engine::Button* b = btnClose.get())
    b->onClick.AddListener([self] {
      if (UIPopupRate* live = self.get()) live->Hide();
    });
}

void UIPopupRate::Rate(int star) {
  for (size_t i = 0; i < stars.size(); ++i) {
    engine::UIImage* image = stars[i].get();
    // For 3 stars, images 0 to 2 get the full sprite and images 3 and 4 the empty one.
    const size_t pick = static_cast<int>(i) < star ? 1 : 0;
    if (image && pick < spr.size() && spr[pick]) image->sprite = spr[pick];
  }
  // Saved before the delay, so the rating counts even if the popup goes away within that half
  // second.
  SaveActivityTime(true);
  const engine::Ref<UIPopupRate> self(this);
  engine::Tweens::DelayedCall(0.5f, [self, star] {
    UIPopupRate* live = self.get();
    if (!live) return;
    if (star == 5)
      if (InAppReviewClient* client = live->inAppReviewClient.get()) client->StartRequestReview();
    live->Hide();
  }).SetTarget(this);
}

void UIPopupRate::SaveActivityTime(bool isFinish) {
  if (!isFinish) return;
  engine::Preferences& prefs = engine::Preferences::Get();
  prefs.SetInt(kRateKey, 1);
  prefs.Save();
}

}  // namespace lumora
