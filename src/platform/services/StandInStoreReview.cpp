/*
 * Plays out the two-step review flow on timers: each call logs itself, schedules a callback that
 * finishes the operation and logs the outcome, and returns that operation to the caller. The steps
 * share issued_: a successful request adds its token when it finishes and a launch takes it out,
 * so a launch succeeds only with a token from an already finished request.
 */
#include "platform/services/StandInStoreReview.h"

namespace engine {

const char* ReviewErrorName(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::NoError:
      return "NoError";
    case ReviewErrorCode::PlayStoreNotFound:
      return "PlayStoreNotFound";
    case ReviewErrorCode::ErrorRequestingFlow:
      return "ErrorRequestingFlow";
    case ReviewErrorCode::ErrorLaunchingFlow:
      return "ErrorLaunchingFlow";
    case ReviewErrorCode::InvalidRequest:
      return "InvalidRequest";
  }
  return "NoError";
}

std::shared_ptr<ReviewOperation<ReviewInfo>> StandInStoreReview::RequestReviewFlow() {
  auto op = std::make_shared<ReviewOperation<ReviewInfo>>();
  services_.events().Append(Services::kReviewFile, Line("request"));
  // Decided at the call, so a network change during the latency no longer matters. Offline ends
  // the test early and takes no roll.
  const bool fails = !services_.NetworkReachable() ||
                     services_.Roll(Services::Stream::Review, services_.config().review.requestFailRate);
  services_.After(
      services_.config().review.requestLatency,
      [this, op, fails] {
        if (fails) {
          op->Finish(ReviewErrorCode::ErrorRequestingFlow);
        } else {
          // Numbered on success only: a failed request uses up no number.
          ReviewInfo info{"review-" + std::to_string(next_++)};
          issued_.insert(info.token);
          op->Finish(ReviewErrorCode::NoError, info);
        }
        JsonLine& line = Line("request_complete").Add("error", ReviewErrorName(op->Error()));
        if (op->GetResult()) line.Add("token", op->GetResult()->token);
        services_.events().Append(Services::kReviewFile, line);
      },
      life_);
  return op;
}

std::shared_ptr<ReviewOperation<ReviewLaunched>> StandInStoreReview::LaunchReviewFlow(const ReviewInfo& info) {
  auto op = std::make_shared<ReviewOperation<ReviewLaunched>>();
  services_.events().Append(Services::kReviewFile, Line("launch").Add("token", info.token));
  // Erased before the latency starts, so a second launch with "review-1" is refused even while the
  // first is pending.
  const bool known = issued_.erase(info.token) > 0;
  services_.After(
      known ? services_.config().review.launchLatency : 0,
      [this, op, known] {
        if (known)
          op->Finish(ReviewErrorCode::NoError, ReviewLaunched{});
        else
          op->Finish(ReviewErrorCode::InvalidRequest);
        services_.events().Append(Services::kReviewFile,
                                  Line("launch_complete").Add("error", ReviewErrorName(op->Error())));
      },
      life_);
  return op;
}

}  // namespace engine
