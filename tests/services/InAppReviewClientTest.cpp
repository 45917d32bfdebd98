// The review request: the flow is requested, then launched with what the request returned; a
// failed request ends there.
#include <gtest/gtest.h>

#include "services/InAppReviewClient.h"
#include "services/ServicesGameFixture.h"

using namespace lumora;
using engine::Services;

namespace {

// Starts the review request and follows it through the service's event record and the
// playReviewInfo field, which holds the request's result between the two stages. Both stages take
// time, so the tests advance the clock before looking.
class InAppReviewClientTest : public services_test::ServicesGameTest {
 protected:
  InAppReviewClient* client() { return engine::GameObject::Create("Review")->AddComponent<InAppReviewClient>(); }
};

TEST_F(InAppReviewClientTest, RequestsThenLaunchesTheReviewFlow) {
  InAppReviewClient* review = client();
  review->StartRequestReview();
  // After 0.6 seconds the request has answered and the launch is still running; 1.1 seconds more
  // see it finished and the field cleared.
  Seconds(0.6);
  ASSERT_TRUE(review->playReviewInfo) << "kept while the flow is launched";
  Seconds(1.1);
  EXPECT_FALSE(review->playReviewInfo) << "forgotten afterwards";
  EXPECT_EQ(services_test::EventNames(Services::kReviewFile),
            (std::vector<std::string>{"request", "request_complete", "launch", "launch_complete"}));
  EXPECT_EQ(services_test::Events(Services::kReviewFile, "launch_complete")[0]["error"], "NoError");
}

TEST_F(InAppReviewClientTest, AFailedRequestEndsQuietly) {
  ChangeConfig([](engine::ServicesConfig& c) { c.review.requestFailRate = 1; });
  client()->StartRequestReview();
  // Longer than the 1.7 seconds a successful run is given above, so a launch that was merely late
  // would show up in the record.
  Seconds(3);
  EXPECT_EQ(services_test::EventNames(Services::kReviewFile),
            (std::vector<std::string>{"request", "request_complete"}));
  EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
