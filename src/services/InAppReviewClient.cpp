#include "services/InAppReviewClient.h"

#include "platform/services/Services.h"

namespace lumora {

void InAppReviewClient::StartRequestReview() { StartRoutine(RequestReview()); }

engine::Routine InAppReviewClient::RequestReview() {
  reviewManager = &engine::Services::Get().review();
  auto request = reviewManager->RequestReviewFlow();
  // Raw pointers in the waits: the locals keep the operations alive, and a lambda holding a
  // shared_ptr inside a co_await expression is destroyed twice by the compiler we build with.
  co_await engine::WaitUntil([op = request.get()] { return op->isDone(); });
  if (request->Error() != engine::ReviewErrorCode::NoError || !request->GetResult()) co_return;
  playReviewInfo = *request->GetResult();
  auto launch = reviewManager->LaunchReviewFlow(*playReviewInfo);
  co_await engine::WaitUntil([op = launch.get()] { return op->isDone(); });
  playReviewInfo.reset();
}

}  // namespace lumora
