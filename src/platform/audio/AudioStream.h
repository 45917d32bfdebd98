#pragma once
// One playing of a streamed clip: its own decoder and a ring of decoded frames between the
// decoding side (the mixer's streaming thread, or the main thread for the headless recorder)
// and the mixing side (the sound card's thread).
//
//   writer (one thread at a time):  stream.Fill();        // decode until the ring is full
//   reader (the mixer):             stream.ring() ...      // frames in order, wrapped when looping
//
// The decoder is opened by the first Fill, at `startFrame`. A looping stream seeks back to the
// start at the end of the file, so the ring carries the sound without a gap; a non-looping one
// raises ended() once its last frame is in the ring. A file that turns out damaged while
// decoding raises failed() with the reason and writes nothing more: the voice then runs dry and
// ends, and the mixer's main-thread side says so once.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/audio/SampleRing.h"

namespace engine {

class AudioClip;
class VorbisDecoder;

class AudioStream {
 public:
  // About 170 ms at 48 kHz: the streaming thread tops it up every few milliseconds.
  static constexpr size_t kRingFrames = 8192;

  AudioStream(std::shared_ptr<const AudioClip> clip, int64_t startFrame, bool loop);
  ~AudioStream();
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  // --- Writer ---
  // Decodes into the ring until it is full, the end is reached or the file fails. Returns the
  // frames added.
  size_t Fill();
  void SetLoop(bool loop) { loop_.store(loop, std::memory_order_relaxed); }

  // --- Reader ---
  SampleRing& ring() { return ring_; }
  bool ended() const { return ended_.load(std::memory_order_acquire); }
  // Why decoding stopped early ("the Vorbis data is damaged"), or nullptr.
  const char* failure() const { return failure_.load(std::memory_order_acquire); }

  const AudioClip& clip() const { return *clip_; }
  int64_t startFrame() const { return startFrame_; }

 private:
  void Fail(const char* why);

  std::shared_ptr<const AudioClip> clip_;
  std::unique_ptr<VorbisDecoder> decoder_;
  SampleRing ring_;
  int64_t startFrame_ = 0;
  bool opened_ = false;
  std::atomic<bool> loop_;
  std::atomic<bool> ended_{false};
  std::atomic<const char*> failure_{nullptr};
};

}  // namespace engine
