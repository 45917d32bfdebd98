/*
 * Decodes one playing of a clip into its ring. The first Fill opens the decoder and moves it to
 * the start frame; later calls carry on from there until the ring is full, the sound ends or
 * decoding fails. Once ended_ is set, Fill adds nothing more.
 */
#include "platform/audio/AudioStream.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/VorbisDecoder.h"

namespace engine {

AudioStream::AudioStream(std::shared_ptr<const AudioClip> clip, int64_t startFrame, bool loop)
    : clip_(std::move(clip)), ring_(kRingFrames, clip_ ? clip_->channels() : 1), startFrame_(startFrame), loop_(loop) {}

// Defined here because unique_ptr needs the complete VorbisDecoder type to delete it.
AudioStream::~AudioStream() = default;

void AudioStream::Fail(const char* why) {
  // The reason is stored before ended_, so a reader that sees ended() true after a failure also
  // finds the reason.
  failure_.store(why, std::memory_order_release);
  ended_.store(true, std::memory_order_release);
}

size_t AudioStream::Fill() {
  if (ended() || !clip_) return 0;
  if (!opened_) {
    opened_ = true;
    decoder_ = clip_->OpenDecoder();
    if (!decoder_) {
      Fail("the file can no longer be decoded");
      return 0;
    }
    if (startFrame_ > 0 && !decoder_->Seek(startFrame_)) {
      Fail("the file cannot be read from the middle (damaged pages)");
      return 0;
    }
  }
  size_t added = 0;
  bool wrappedEmpty = false;  // a wrap that gave nothing: a stream that cannot loop
  while (true) {
    size_t room = 0;
    float* at = ring_.WriteRegion(room);
    if (room == 0) break;
    const int want = static_cast<int>(room < 4096 ? room : 4096);
    const int got = decoder_->Read(at, want);
    if (got > 0) {
      ring_.CommitWrite(static_cast<size_t>(got));
      added += static_cast<size_t>(got);
      wrappedEmpty = false;
      continue;
    }
    if (decoder_->failed()) {
      Fail("the Vorbis data is damaged");
      break;
    }
    // The end of the file.
    if (!loop_.load(std::memory_order_relaxed)) {
      ended_.store(true, std::memory_order_release);
      break;
    }
    // Two ends in a row without a frame between them would otherwise seek and read forever; any
    // decoded frame clears the flag.
    if (wrappedEmpty || !decoder_->Seek(0)) {
      Fail("the file has no sound to loop");
      break;
    }
    wrappedEmpty = true;
  }
  return added;
}

}  // namespace engine
