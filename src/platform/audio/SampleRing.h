#pragma once
// A ring of interleaved float frames between exactly one writer and one reader, without a
// lock: the music decoder writes decoded frames in, the sound card's thread reads them out.
//
//   writer:  size_t n; float* at = ring.WriteRegion(n);  // n frames of room, contiguous
//            n = Decode(at, n); ring.CommitWrite(n);
//   reader:  size_t have = ring.ReadableFrames(); auto view = ring.ReadView();
//            use view.Frame(0) ... view.Frame(have - 1); ring.Consume(used);
//
// Only the two positions are shared. The writer publishes frames with a release store after
// writing them, the reader frees room with a release store after reading, so neither ever sees
// a half-written frame. The memory is allocated once, up front.

#include <atomic>
#include <cstddef>
#include <vector>

namespace engine {

class SampleRing {
 public:
  // Room for `frames` frames (rounded up to a power of two) of `channels` samples each.
  SampleRing(size_t frames, int channels) : channels_(channels < 1 ? 1 : channels) {
    size_t size = 2;
    while (size < frames) size <<= 1;
    mask_ = size - 1;
    data_.assign(size * static_cast<size_t>(channels_), 0.0f);
  }
  SampleRing(const SampleRing&) = delete;
  SampleRing& operator=(const SampleRing&) = delete;

  int channels() const { return channels_; }
  size_t capacity() const { return mask_ + 1; }

  // --- Writer ---
  size_t WritableFrames() const {
    return capacity() - (write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
  }
  // The contiguous free frames from the write position (up to the end of the memory); `frames`
  // receives how many. Fill them, then CommitWrite.
  float* WriteRegion(size_t& frames) {
    const size_t w = write_.load(std::memory_order_relaxed);
    const size_t free = capacity() - (w - read_.load(std::memory_order_acquire));
    const size_t index = w & mask_;
    frames = free < capacity() - index ? free : capacity() - index;
    return data_.data() + index * static_cast<size_t>(channels_);
  }
  void CommitWrite(size_t frames) { write_.store(write_.load(std::memory_order_relaxed) + frames, std::memory_order_release); }

  // --- Reader ---
  size_t ReadableFrames() const {
    return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
  }
  // The readable frames as one view, taken once per buffer: Frame(i) is the i-th frame from
  // the read position (i < ReadableFrames()).
  struct View {
    const float* data;
    size_t start;
    size_t mask;
    size_t channels;
    const float* Frame(size_t i) const { return data + ((start + i) & mask) * channels; }
  };
  View ReadView() const {
    return {data_.data(), read_.load(std::memory_order_relaxed), mask_, static_cast<size_t>(channels_)};
  }
  const float* Frame(size_t i) const { return ReadView().Frame(i); }
  void Consume(size_t frames) { read_.store(read_.load(std::memory_order_relaxed) + frames, std::memory_order_release); }

 private:
  static constexpr size_t kLine = 64;
  std::vector<float> data_;
  size_t mask_ = 0;
  int channels_ = 1;
  alignas(kLine) std::atomic<size_t> write_{0};  // frames ever written
  alignas(kLine) std::atomic<size_t> read_{0};   // frames ever read
};

}  // namespace engine
