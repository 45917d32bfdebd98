#pragma once
// Asks the store to show its in-app review dialog (the rate popup calls it on five stars):
// request a review flow, then launch it with the information the request returned. A failed
// request ends quietly; the launch's outcome is not acted on.

#include <optional>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/services/StoreReview.h"

namespace lumora {

class InAppReviewClient : public engine::Component {
 public:
  void StartRequestReview();

  engine::StoreReview* reviewManager = nullptr;      // the store's review service, while a request runs
  std::optional<engine::ReviewInfo> playReviewInfo;  // of the request being launched

  std::string TypeName() const override { return "InAppReviewClient"; }

 private:
  engine::Routine RequestReview();
};

}  // namespace lumora
