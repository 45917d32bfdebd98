#pragma once
// The rate popup, opened by the screen flow a few levels in. Each star button rates with its
// number of stars: the stars fill up to it, "rate" = 1 is saved (the popup is never offered
// again), and half a second later five stars ask the store for its review flow before the
// popup closes. "Later" closes it without rating, so it may be offered again.

#include <memory>
#include <vector>

#include "platform/scene/Object.h"
#include "ui/UICore.h"

namespace engine {
class Button;
class Sprite;
class UIImage;
}  // namespace engine

namespace lumora {

class InAppReviewClient;

class UIPopupRate : public UICore {
 public:
  static constexpr const char* kRateKey = "rate";

  std::vector<engine::Ref<engine::UIImage>> stars;      // in order, the first star first
  std::vector<std::shared_ptr<engine::Sprite>> spr;     // 0: the empty star, 1: the full star
  engine::Ref<InAppReviewClient> inAppReviewClient;     // none: the popup only closes
  std::vector<engine::Ref<engine::Button>> btnStars;    // button i rates i + 1 stars
  engine::Ref<engine::Button> btnClose;                 // closes without rating

  // star from 1 to 5.
  void Rate(int star);
  // Writes "rate" = 1 when `isFinish`.
  void SaveActivityTime(bool isFinish);

  void Awake() override;
  std::string TypeName() const override { return "UIPopupRate"; }
};

}  // namespace lumora
