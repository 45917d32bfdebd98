#pragma once
// The store review service in test mode. A request finishes after its latency with review
// information, or with ErrorRequestingFlow at its failure rate and when offline; a launch
// finishes after its latency, or at once with InvalidRequest for information that is unknown
// or already used. Everything goes to "review.jsonl".

#include <memory>
#include <set>
#include <string>

#include "platform/services/Services.h"
#include "platform/services/StoreReview.h"

namespace engine {

class StandInStoreReview : public StoreReview {
 public:
  explicit StandInStoreReview(Services& services) : services_(services) {}
  std::shared_ptr<ReviewOperation<ReviewInfo>> RequestReviewFlow() override;
  std::shared_ptr<ReviewOperation<ReviewLaunched>> LaunchReviewFlow(const ReviewInfo& info) override;

 private:
  JsonLine& Line(const char* event) { return services_.events().Begin().Add("event", event); }
  Services& services_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
  std::set<std::string> issued_;  // review tokens not launched yet
  int next_ = 1;
};

}  // namespace engine
