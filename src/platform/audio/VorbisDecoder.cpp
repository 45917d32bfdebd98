/*
 * Wraps an stb_vorbis handle as a pull decoder that counts frames. Open refuses bad input before
 * handing out an object, so Read and Seek can rely on a live handle, one or two channels and a
 * positive length. Read advances position_ and compares it with the announced length to tell a
 * normal end from damage, and a successful Seek resets both position_ and failed_.
 */
#include "platform/audio/VorbisDecoder.h"

#include <climits>

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>

namespace engine {

namespace {

const char* Reason(int error) {
  switch (error) {
    case VORBIS_outofmem: return "out of memory";
    case VORBIS_feature_not_supported: return "uses a Vorbis feature this decoder lacks (floor 0)";
    case VORBIS_too_many_channels: return "too many channels";
    case VORBIS_unexpected_eof: return "the file is truncated";
    case VORBIS_invalid_setup:
    case VORBIS_invalid_stream: return "the Vorbis data is damaged";
    case VORBIS_missing_capture_pattern:
    case VORBIS_invalid_first_page:
    case VORBIS_invalid_stream_structure_version: return "not an Ogg Vorbis file";
    default: return "the Ogg stream is damaged";
  }
}

// Frames a stream may fall short of its announced length and still count as complete. With 100000
// announced, stopping at 98500 is a normal end, while stopping at 90000 marks the decoder failed.
constexpr int64_t kEndSlack = 2048;

}  // namespace

VorbisDecoder::~VorbisDecoder() {
  if (v_) stb_vorbis_close(v_);
}

std::unique_ptr<VorbisDecoder> VorbisDecoder::Open(std::span<const uint8_t> bytes, std::string* error) {
  auto fail = [error](std::string why) -> std::unique_ptr<VorbisDecoder> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (bytes.size() < 4 || bytes[0] != 'O' || bytes[1] != 'g' || bytes[2] != 'g' || bytes[3] != 'S')
    return fail("not an Ogg Vorbis file");
  // stb_vorbis takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("the file is too large");
  int code = 0;
  stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, nullptr);
  if (!v) return fail(Reason(code));
  // Owned from here on, so each refusal below also closes the handle.
  std::unique_ptr<VorbisDecoder> dec(new VorbisDecoder(v));
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  dec->channels_ = info.channels;
  dec->sampleRate_ = static_cast<int>(info.sample_rate);
  dec->frames_ = static_cast<int64_t>(stb_vorbis_stream_length_in_samples(v));
  if (dec->channels_ < 1 || dec->channels_ > 2) return fail("has " + std::to_string(dec->channels_) + " channels (1 or 2 play)");
  if (dec->sampleRate_ < 8000 || dec->sampleRate_ > 192000) return fail("has an unusable sample rate");
  if (dec->frames_ <= 0) return fail("the file is truncated (no last page, or no sound)");
  return dec;
}

int VorbisDecoder::Read(float* out, int frames) {
  if (failed_ || frames <= 0) return 0;
  int got = 0;
  // One call may return fewer frames than asked for, so the loop goes on until the request is met
  // or nothing comes. The size passed is in floats, but the result counts frames.
  while (got < frames) {
    const int n = stb_vorbis_get_samples_float_interleaved(v_, channels_, out + static_cast<size_t>(got) * channels_,
                                                           (frames - got) * channels_);
    if (n <= 0) break;
    got += n;
  }
  position_ += got;
  // Well short of the announced length with nothing more to give: the data in between is
  // broken. (The last page's count and the decoded count may differ by part of a block.)
  if (got < frames && position_ + kEndSlack < frames_) failed_ = true;
  return got;
}

bool VorbisDecoder::Seek(int64_t frame) {
  // A frame outside the stream means the start rather than an error.
  if (frame < 0 || frame >= frames_) frame = 0;
  const int ok = frame == 0 ? stb_vorbis_seek_start(v_) : stb_vorbis_seek(v_, static_cast<unsigned>(frame));
  if (!ok) {
    failed_ = true;
    return false;
  }
  position_ = frame;
  failed_ = false;
  return true;
}

}  // namespace engine
