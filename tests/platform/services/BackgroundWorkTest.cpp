// The stand-ins' background jobs under a real race: many jobs write their results on their
// own threads while the main thread polls; each result is handed over once, on the main
// thread, after its work finished and with what the work wrote. (Also run under
// ThreadSanitizer by scripts/test.sh.)
#include "platform/services/BackgroundWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(BackgroundWork, ManyJobsHandTheirResultsToTheMainThreadOnceEach) {
  constexpr int kJobs = 64;
  const std::thread::id main = std::this_thread::get_id();
  std::atomic<int> working{0};
  std::vector<std::string> handedOver;  // main thread only
  int offMain = 0;
  {
    engine::BackgroundWork work;
    for (int i = 0; i < kJobs; ++i) {
      auto result = std::make_shared<std::string>();
      work.Run(
          [result, i, &working] {
            ++working;
            for (int k = 0; k <= i % 5; ++k) *result += std::to_string(i) + ";";
          },
          [result, &handedOver, &offMain, main] {
            if (std::this_thread::get_id() != main) ++offMain;
            handedOver.push_back(*result);
          });
      if (i % 8 == 0) work.Poll();  // some finish while others are still being started
    }
    while (work.running() > 0) work.Poll();
  }
  EXPECT_EQ(working, kJobs);
  EXPECT_EQ(offMain, 0);
  ASSERT_EQ(handedOver.size(), static_cast<size_t>(kJobs));
  std::vector<int> seen(kJobs, 0);
  for (const std::string& r : handedOver) {
    const int i = std::stoi(r);
    ++seen[static_cast<size_t>(i)];
    std::string expected;
    for (int k = 0; k <= i % 5; ++k) expected += std::to_string(i) + ";";
    EXPECT_EQ(r, expected) << "the main thread sees all the work wrote";
  }
  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << i;
}

// A job whose owner goes away first: the destructor waits for it and drops its result.
TEST(BackgroundWork, EndingTheOwnerWaitsForRunningJobsAndDropsTheirResults) {
  std::atomic<bool> finished{false};
  bool handed = false;
  {
    engine::BackgroundWork work;
    work.Run(
        [&] {
          std::this_thread::yield();
          finished = true;
        },
        [&] { handed = true; });
  }
  EXPECT_TRUE(finished);
  EXPECT_FALSE(handed);
}

}  // namespace
