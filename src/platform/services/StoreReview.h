#pragma once
// The store's in-app review service: request a review flow, then launch it. Both are
// operations that finish later on the main thread; poll them or wait in a routine with
// WaitUntil([op] { return op->isDone(); }).

#include <memory>
#include <optional>
#include <string>

namespace engine {

enum class ReviewErrorCode { NoError, PlayStoreNotFound, ErrorRequestingFlow, ErrorLaunchingFlow, InvalidRequest };
const char* ReviewErrorName(ReviewErrorCode code);

struct ReviewInfo {
  std::string token;  // opaque; only good for one launch
};

template <class R>
class ReviewOperation {
 public:
  bool isDone() const { return done_; }
  ReviewErrorCode Error() const { return error_; }
  const std::optional<R>& GetResult() const { return result_; }

  // Service side.
  void Finish(ReviewErrorCode error, std::optional<R> result = std::nullopt) {
    error_ = error;
    result_ = std::move(result);
    done_ = true;
  }

 private:
  bool done_ = false;
  ReviewErrorCode error_ = ReviewErrorCode::NoError;
  std::optional<R> result_;
};

struct ReviewLaunched {};

class StoreReview {
 public:
  virtual ~StoreReview() = default;
  virtual std::shared_ptr<ReviewOperation<ReviewInfo>> RequestReviewFlow() = 0;
  virtual std::shared_ptr<ReviewOperation<ReviewLaunched>> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

}  // namespace engine
