// The lock-free queues between the game and the sound card's thread: real races between many
// producers and consumers that drain while they push, checked item by item.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/audio/BoundedQueue.h"
#include "platform/audio/SampleRing.h"

using engine::BoundedQueue;
using engine::SampleRing;

namespace {

struct Item {
  uint32_t producer;
  uint32_t seq;
  uint64_t check;  // a function of the other two: a torn copy shows
};
uint64_t CheckOf(uint32_t producer, uint32_t seq) { return (uint64_t{producer} << 32 | seq) * 0x9E3779B97F4A7C15ull; }

}  // namespace

TEST(BoundedQueue, FillsToItsCapacityThenRefusesAndKeepsOrder) {
  BoundedQueue<int> q(5);  // rounded up to 8
  ASSERT_EQ(q.capacity(), 8u);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(q.TryPush(i));
  EXPECT_FALSE(q.TryPush(99));
  int v = -1;
  for (int lap = 0; lap < 3; ++lap) {  // around the ring more than once
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(q.TryPop(v));
      EXPECT_EQ(v, lap * 8 + i);
      ASSERT_TRUE(q.TryPush((lap + 1) * 8 + i));
    }
  }
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(q.TryPop(v));
  EXPECT_FALSE(q.TryPop(v));
}

// Eight producers push 20,000 items each into a small queue while one consumer drains it: every
// item arrives exactly once, intact, and each producer's items arrive in the order pushed.
TEST(BoundedQueue, ManyProducersOneConsumerLoseNothingAndKeepEachProducersOrder) {
  constexpr uint32_t kProducers = 8;
  constexpr uint32_t kEach = 20000;
  BoundedQueue<Item> q(64);  // small, so producers keep finding it full
  std::atomic<bool> go{false};
  std::vector<std::thread> producers;
  std::atomic<uint64_t> refused{0};
  for (uint32_t p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      while (!go) std::this_thread::yield();
      for (uint32_t s = 0; s < kEach; ++s) {
        const Item item{p, s, CheckOf(p, s)};
        while (!q.TryPush(item)) {
          ++refused;
          std::this_thread::yield();
        }
      }
    });
  }
  std::vector<uint32_t> next(kProducers, 0);
  uint64_t received = 0;
  uint64_t torn = 0;
  uint64_t outOfOrder = 0;
  go = true;
  Item item{};
  while (received < uint64_t{kProducers} * kEach) {
    if (!q.TryPop(item)) {
      std::this_thread::yield();
      continue;
    }
    ++received;
    if (item.producer >= kProducers || item.check != CheckOf(item.producer, item.seq)) {
      ++torn;
      continue;
    }
    if (item.seq != next[item.producer]) ++outOfOrder;
    next[item.producer] = item.seq + 1;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(outOfOrder, 0u);
  for (uint32_t p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kEach) << "producer " << p;
  EXPECT_FALSE(q.TryPop(item)) << "nothing extra arrived";
  EXPECT_GT(refused.load(), 0u) << "the queue was never full: the race did not happen";
}

// Four producers and three consumers at once: the union of what the consumers got is exactly
// what was pushed, each item once.
TEST(BoundedQueue, ManyConsumersSplitTheItemsWithoutDuplicates) {
  constexpr uint32_t kProducers = 4;
  constexpr uint32_t kConsumers = 3;
  constexpr uint32_t kEach = 15000;
  BoundedQueue<Item> q(32);
  std::atomic<uint64_t> popped{0};
  std::vector<std::vector<uint8_t>> seen(kConsumers, std::vector<uint8_t>(kProducers * kEach, 0));
  std::vector<std::thread> threads;
  for (uint32_t p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      for (uint32_t s = 0; s < kEach; ++s)
        while (!q.TryPush({p, s, CheckOf(p, s)})) std::this_thread::yield();
    });
  for (uint32_t c = 0; c < kConsumers; ++c)
    threads.emplace_back([&, c] {
      Item item{};
      while (popped.load() < uint64_t{kProducers} * kEach) {
        if (!q.TryPop(item)) {
          std::this_thread::yield();
          continue;
        }
        ++popped;
        if (item.producer < kProducers && item.check == CheckOf(item.producer, item.seq))
          ++seen[c][item.producer * kEach + item.seq];
      }
    });
  for (auto& t : threads) t.join();
  size_t once = 0;
  for (size_t i = 0; i < size_t{kProducers} * kEach; ++i) {
    int total = 0;
    for (uint32_t c = 0; c < kConsumers; ++c) total += seen[c][i];
    if (total == 1) ++once;
  }
  EXPECT_EQ(once, size_t{kProducers} * kEach);
}

// The decoder thread writes a known sequence in uneven pieces while the mixer's thread reads
// in uneven pieces: every frame comes out once, in order, with both channels intact.
TEST(SampleRing, OneWriterOneReaderRaceWithoutTearingOrGaps) {
  SampleRing ring(256, 2);
  constexpr size_t kTotal = 400000;
  std::thread writer([&] {
    size_t written = 0;
    size_t piece = 1;
    while (written < kTotal) {
      size_t room = 0;
      float* at = ring.WriteRegion(room);
      if (room == 0) {
        std::this_thread::yield();
        continue;
      }
      const size_t n = std::min({room, piece, kTotal - written});
      for (size_t i = 0; i < n; ++i) {
        at[2 * i] = static_cast<float>(written + i);
        at[2 * i + 1] = -static_cast<float>(written + i);
      }
      ring.CommitWrite(n);
      written += n;
      piece = piece % 97 + 13;
    }
  });
  size_t read = 0;
  size_t bad = 0;
  size_t piece = 5;
  size_t emptyPolls = 0;
  while (read < kTotal) {
    const size_t have = ring.ReadableFrames();
    if (have == 0) {
      ++emptyPolls;
      std::this_thread::yield();
      continue;
    }
    const auto view = ring.ReadView();
    const size_t n = std::min(have, piece);
    for (size_t i = 0; i < n; ++i) {
      const float* f = view.Frame(i);
      if (f[0] != static_cast<float>(read + i) || f[1] != -static_cast<float>(read + i)) ++bad;
    }
    ring.Consume(n);
    read += n;
    piece = piece % 211 + 7;
  }
  writer.join();
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(ring.ReadableFrames(), 0u);
  EXPECT_EQ(ring.WritableFrames(), ring.capacity());
}
