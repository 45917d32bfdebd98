// The store review service in test mode: a request gives review information after its latency
// (or an error), the information launches the flow once, and every step is in review.jsonl.
#include <gtest/gtest.h>

#include "platform/services/Network.h"
#include "platform/services/Services.h"
#include "platform/services/ServicesTestSupport.h"
#include "platform/services/StoreReview.h"
#include "support/EngineFixture.h"

using engine::ReviewErrorCode;
using engine::Services;
using engine::ServicesConfig;

namespace {

class StandInStoreReviewTest : public testing_support::EngineTest {
 protected:
  // The first value spans the 0.5 s a request takes, which the tests probe at 0.4 s and 0.6 s; the
  // launch is given 1.1 s.
  void SetUp() override {
    ServicesConfig c;
    c.review = {0.5, 0.0, 1.0};
    Services::Get().Configure(c);
  }
  engine::StoreReview& review() { return Services::Get().review(); }
};

TEST_F(StandInStoreReviewTest, ARequestGivesInformationThatLaunchesTheFlowOnce) {
  auto request = review().RequestReviewFlow();
  Seconds(0.4);
  EXPECT_FALSE(request->isDone());
  // Now 0.6 s in all, just past the latency of 0.5 s.
  Seconds(0.2);
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->Error(), ReviewErrorCode::NoError);
  ASSERT_TRUE(request->GetResult());

  auto launch = review().LaunchReviewFlow(*request->GetResult());
  Seconds(1.1);
  ASSERT_TRUE(launch->isDone());
  EXPECT_EQ(launch->Error(), ReviewErrorCode::NoError);

  // The same information a second time: it was used up by the first launch. The refusal comes
  // through the returned operation, and both steps are still logged, hence the second launch pair
  // in the list below.
  auto again = review().LaunchReviewFlow(*request->GetResult());
  Frames(1);
  ASSERT_TRUE(again->isDone());
  EXPECT_EQ(again->Error(), ReviewErrorCode::InvalidRequest);
  EXPECT_EQ(services_test::EventNames(Services::kReviewFile),
            (std::vector<std::string>{"request", "request_complete", "launch", "launch_complete", "launch",
                                      "launch_complete"}));
}

TEST_F(StandInStoreReviewTest, RequestsFailAtTheirRateAndOffline) {
  // A copy of the current configuration, so the latencies from SetUp stay and only the rate
  // changes.
  ServicesConfig c = Services::Get().config();
  c.review.requestFailRate = 1;
  Services::Get().Configure(c);
  auto failing = review().RequestReviewFlow();
  Seconds(0.6);
  EXPECT_EQ(failing->Error(), ReviewErrorCode::ErrorRequestingFlow);
  EXPECT_FALSE(failing->GetResult());

  // Back to 0, so the next failure can only come from being offline. It carries the same error
  // code as a failed request.
  c.review.requestFailRate = 0;
  Services::Get().Configure(c);
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  auto offline = review().RequestReviewFlow();
  Seconds(0.6);
  EXPECT_EQ(offline->Error(), ReviewErrorCode::ErrorRequestingFlow);
}

}  // namespace
