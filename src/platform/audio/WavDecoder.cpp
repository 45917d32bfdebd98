/*
 * Parses WAV bytes into a clip and refuses what it cannot play with a reason. Decode walks the
 * chunks, noting the format and the place of the samples, and checks the values only after the
 * walk. Load wraps it with file reading and logging, and Write goes the other way through
 * WavWriter.
 */
#include "platform/audio/WavDecoder.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/WavWriter.h"
#include "platform/log/Log.h"

namespace engine {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Builds the value byte by byte, lowest first, so neither the host's byte order nor alignment
// matters: 0x44 0xAC gives 0xAC44, or 44100.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
bool Tag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

std::shared_ptr<AudioClip> Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return nullptr;
}

}  // namespace

std::shared_ptr<AudioClip> WavDecoder::Decode(std::span<const uint8_t> bytes, std::string name, std::string* error) {
  const uint8_t* data = bytes.data();
  const size_t size = bytes.size();
  // The size test comes first because the tag tests read up to byte 11.
  if (size < 12 || !Tag(data, "RIFF") || !Tag(data + 8, "WAVE")) return Fail(error, "not a RIFF/WAVE file");

  bool haveFormat = false;
  uint16_t channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  const uint8_t* pcm = nullptr;
  size_t pcmBytes = 0;

  size_t at = 12;
  // Requiring a whole 8-byte chunk header keeps the reads in bounds and the subtraction for
  // `available` from wrapping below zero.
  while (at + 8 <= size) {
    const uint8_t* chunk = data + at;
    const size_t chunkSize = U32(chunk + 4);
    const size_t body = at + 8;
    const size_t available = size - body;
    if (Tag(chunk, "fmt ")) {
      if (chunkSize < 16 || chunkSize > available) return Fail(error, "the format chunk is cut short");
      uint16_t format = U16(data + body);
      channels = U16(data + body + 2);
      rate = U32(data + body + 4);
      blockAlign = U16(data + body + 12);
      bits = U16(data + body + 14);
      if (format == kFormatExtensible) {
        // The sub-format GUID starts 24 bytes into the chunk; its first two bytes carry the tag.
        if (chunkSize < 40) return Fail(error, "the extensible format chunk is cut short");
        format = U16(data + body + 24);
      }
      if (format != kFormatPcm) return Fail(error, "format " + std::to_string(format) + " is not integer PCM");
      haveFormat = true;
    } else if (Tag(chunk, "data")) {
      // The format must come first, and the walk stops at the first data chunk, so anything after
      // it is ignored.
      if (!haveFormat) return Fail(error, "the data chunk comes before the format chunk");
      pcm = data + body;
      // A writer that streamed the file may leave the size too large; take what is there.
      pcmBytes = chunkSize <= available ? chunkSize : available;
      break;
    }
    // A skipped chunk that claims more than is left ends the walk; the checks below then report
    // what was not found.
    if (chunkSize > available) break;
    // A chunk at 12 with 5 bytes of content has its body at 20, so the next one starts at 26,
    // after one padding byte.
    at = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
  }

  if (!haveFormat) return Fail(error, "no format chunk");
  if (bits != 16) return Fail(error, std::to_string(bits) + "-bit samples are not supported (16-bit PCM only)");
  if (channels != 1 && channels != 2)
    return Fail(error, std::to_string(channels) + " channels are not supported (mono or stereo only)");
  if (rate == 0 || rate > 384000) return Fail(error, "sample rate " + std::to_string(rate) + " is not valid");
  // Two bytes per channel: 2 for mono, 4 for stereo. This also guarantees that the division below
  // is not by zero.
  if (blockAlign != channels * 2)
    return Fail(error, "block size " + std::to_string(blockAlign) + " does not match the channels");
  if (!pcm) return Fail(error, "no data chunk");

  // A partial last frame is dropped: 10 bytes of stereo give 2 frames, and the last 2 bytes are
  // left out.
  const size_t frames = pcmBytes / blockAlign;
  std::vector<int16_t> samples(frames * channels);
  // The cast restores the sign, so 0xFFFF becomes -1.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(U16(pcm + 2 * i));
  return AudioClip::FromInt16(std::move(name), std::move(samples), channels, static_cast<int>(rate));
}

std::shared_ptr<AudioClip> WavDecoder::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("[AudioClip] cannot read " + path.string() + ": the file cannot be opened");
    return nullptr;
  }
  // Reads the whole file into memory; the clip gets its own converted samples, so these bytes can
  // go when the function returns.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string reason;
  auto clip = Decode(bytes, path.stem().string(), &reason);
  if (!clip) Log::Error("[AudioClip] cannot decode " + path.string() + ": " + reason);
  return clip;
}

bool WavDecoder::Write(const std::filesystem::path& path, std::span<const int16_t> interleaved, int channels,
                       int sampleRate) {
  WavWriter out;
  // The steps run in order and stop at the first failure, so true means that opening, appending
  // and closing all reported success.
  return out.Open(path, channels, sampleRate) && out.Append(interleaved) && out.Close();
}

}  // namespace engine
