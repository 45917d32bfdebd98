// The main-thread queue under a real race: threads post while the main thread drains frame
// after frame. Every action runs exactly once, on the main thread, each thread's in the order
// it posted them. (Also run under ThreadSanitizer by scripts/test.sh.)
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/scene/Engine.h"

namespace {

TEST(MainThreadQueue, ManyThreadsPostWhileTheMainThreadDrains) {
  engine::MainThreadQueue queue;
  constexpr int kThreads = 8;
  constexpr int kEach = 2000;
  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::vector<int>> seen(kThreads);  // touched only by the actions, on the main thread
  std::atomic<int> offMain{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        queue.Post([&, t, i] {
          if (std::this_thread::get_id() != main) ++offMain;
          seen[static_cast<size_t>(t)].push_back(i);
        });
      ++finished;
    });
  // An action may post another one: it waits for the next drain, it does not run in this one.
  int chained = 0;
  queue.Post([&] { queue.Post([&] { ++chained; }); });
  while (finished < kThreads || queue.pending() > 0) queue.Drain();
  for (auto& p : posters) p.join();
  queue.Drain();

  EXPECT_EQ(offMain, 0);
  EXPECT_EQ(chained, 1);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[static_cast<size_t>(t)].size(), static_cast<size_t>(kEach)) << "thread " << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(i)], i);
  }
}

}  // namespace
