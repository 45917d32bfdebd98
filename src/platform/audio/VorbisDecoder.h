#pragma once
// Decodes Ogg Vorbis from bytes in memory, a piece at a time (stb_vorbis from Debian's
// libstb-dev). The music is kept compressed and decoded as it plays, never whole.
//
//   std::string why;
//   auto dec = VorbisDecoder::Open(bytes, &why);   // nullptr + reason for a broken file
//   int got = dec->Read(buffer, 1024);             // frames of dec->channels() floats
//   if (got == 0 && dec->failed()) ...             // damaged past the headers
//   dec->Seek(0);
//
// Opening, reading and seeking allocate nothing after Open. One decoder belongs to one thread
// at a time; the bytes must outlive it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct stb_vorbis;

namespace engine {

class VorbisDecoder {
 public:
  ~VorbisDecoder();
  VorbisDecoder(const VorbisDecoder&) = delete;
  VorbisDecoder& operator=(const VorbisDecoder&) = delete;

  // nullptr when the bytes are not a Vorbis stream this decoder can play, with the reason
  // ("not an Ogg file", "truncated", "more than 2 channels") in `error`.
  static std::unique_ptr<VorbisDecoder> Open(std::span<const uint8_t> bytes, std::string* error = nullptr);

  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  int64_t frames() const { return frames_; }  // length of the stream, as its last page says

  // Decodes up to `frames` frames into `out` (interleaved, channels() floats each). Fewer at the
  // end of the stream; 0 once at the end or after damage.
  int Read(float* out, int frames);
  // Moves to `frame` (0 = the start); false when the stream cannot seek there.
  bool Seek(int64_t frame);
  int64_t position() const { return position_; }
  // True when decoding stopped on damaged data before the end the stream announced.
  bool failed() const { return failed_; }

 private:
  explicit VorbisDecoder(stb_vorbis* v) : v_(v) {}
  stb_vorbis* v_;
  int channels_ = 0;
  int sampleRate_ = 0;
  int64_t frames_ = 0;
  int64_t position_ = 0;
  bool failed_ = false;
};

}  // namespace engine
