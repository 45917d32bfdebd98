#pragma once
// A fixed-size queue that any number of threads may push to and pop from without a lock and
// without allocating after construction: the way commands reach the sound card's thread and
// finished voices come back from it.
//
//   BoundedQueue<Command> q(1024);
//   if (!q.TryPush(cmd)) ...keep it for later...   // full: nothing waits
//   Command c;
//   while (q.TryPop(c)) Apply(c);
//
// Each cell carries a sequence number that says whose turn it is (a producer's, to fill it, or
// a consumer's, to empty it), so a producer and a consumer never touch the same cell at once and
// a pop sees every byte its push wrote. Items of one producer come out in the order it pushed
// them. T is copied in and out, so keep it small and trivially copyable.

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace engine {

template <class T>
class BoundedQueue {
  static_assert(std::is_trivially_copyable_v<T>, "queue items are copied between threads byte for byte");

 public:
  // Room for at least `capacity` items (rounded up to a power of two, at least 2).
  explicit BoundedQueue(size_t capacity) {
    size_t size = 2;
    while (size < capacity) size <<= 1;
    mask_ = size - 1;
    cells_ = std::make_unique<Cell[]>(size);
    for (size_t i = 0; i < size; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
  }
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  size_t capacity() const { return mask_ + 1; }

  // False when the queue is full; nothing is written then.
  bool TryPush(const T& value) {
    size_t pos = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[pos & mask_];
      const size_t seq = cell.sequence.load(std::memory_order_acquire);
      const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
      if (diff == 0) {
        // The cell is free for this position: claim the position, then fill the cell.
        if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          cell.value = value;
          cell.sequence.store(pos + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;  // the consumer has not emptied this cell since the last lap: full
      } else {
        pos = tail_.load(std::memory_order_relaxed);  // another producer took it; try the next
      }
    }
  }

  // False when the queue is empty.
  bool TryPop(T& out) {
    size_t pos = head_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[pos & mask_];
      const size_t seq = cell.sequence.load(std::memory_order_acquire);
      const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1);
      if (diff == 0) {
        if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          out = cell.value;
          // Free the cell for the producer one lap ahead.
          cell.sequence.store(pos + mask_ + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;  // not filled yet: empty
      } else {
        pos = head_.load(std::memory_order_relaxed);
      }
    }
  }

 private:
  struct Cell {
    std::atomic<size_t> sequence{0};
    T value{};
  };
  static constexpr size_t kLine = 64;  // keeps the two ends off each other's cache line

  std::unique_ptr<Cell[]> cells_;
  size_t mask_ = 0;
  alignas(kLine) std::atomic<size_t> tail_{0};  // next position to push
  alignas(kLine) std::atomic<size_t> head_{0};  // next position to pop
};

}  // namespace engine
