/*
 * Streams 16-bit PCM samples to disk behind a 44-byte header that is written twice. Opening puts
 * down a header with zero sizes to reserve its place, appending adds converted samples and counts
 * frames, and closing rewinds to store the sizes those frames add up to. A file error goes through
 * one routine that closes the file and marks the writer failed until the next opening.
 */
#include "platform/audio/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {

// Bytes go out low first whatever the machine's own order, as WAV requires. The cursor is a
// reference, so each call leaves it at the next field.
void PutU16(uint8_t*& p, uint16_t v) {
  *p++ = static_cast<uint8_t>(v & 0xFF);
  *p++ = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}
void PutTag(uint8_t*& p, const char* tag) {
  std::memcpy(p, tag, 4);
  p += 4;
}

// The data chunk's size field is 32 bits: a longer recording keeps its first 4 GB.
constexpr uint64_t kMaxDataBytes = std::numeric_limits<uint32_t>::max() - 36;

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Failed(std::string* error, const std::string& what) {
  // The reason is built first because fclose may overwrite errno.
  const std::string reason = what + " " + path_.string() + ": " + std::strerror(errno);
  failed_ = true;
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (error) *error = reason;
  return false;
}

bool WavWriter::Open(const std::filesystem::path& path, int channels, int sampleRate, std::string* error) {
  Close();
  path_ = path;
  failed_ = false;
  frames_ = 0;
  channels_ = channels;
  sampleRate_ = sampleRate;
  if (channels < 1 || sampleRate <= 0) {
    if (error) *error = "a WAV file needs at least one channel and a positive sample rate";
    return false;
  }
  file_ = std::fopen(path.string().c_str(), "wb");
  if (!file_) return Failed(error, "cannot write");
  if (!WriteHeader()) return Failed(error, "cannot write");
  return true;
}

bool WavWriter::WriteHeader() {
  // The cap of 2^32 - 1 - 36 keeps the RIFF size, 36 + bytes, from wrapping. For 800 stereo
  // frames, 800 * 2 * 2 = 3200 bytes and the RIFF size is 3236.
  const uint64_t bytes = std::min<uint64_t>(frames_ * static_cast<uint64_t>(channels_) * 2, kMaxDataBytes);
  uint8_t header[44];
  uint8_t* p = header;
  PutTag(p, "RIFF");
  PutU32(p, static_cast<uint32_t>(36 + bytes));
  PutTag(p, "WAVE");
  PutTag(p, "fmt ");
  PutU32(p, 16);
  PutU16(p, 1);  // integer PCM
  PutU16(p, static_cast<uint16_t>(channels_));
  PutU32(p, static_cast<uint32_t>(sampleRate_));
  PutU32(p, static_cast<uint32_t>(sampleRate_ * channels_ * 2));
  PutU16(p, static_cast<uint16_t>(channels_ * 2));
  PutU16(p, 16);
  PutTag(p, "data");
  PutU32(p, static_cast<uint32_t>(bytes));
  return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file_) == sizeof header;
}

bool WavWriter::Append(std::span<const int16_t> interleaved, std::string* error) {
  // Without a file nothing is written: the result is false after a failure, with error left
  // untouched, and true otherwise.
  if (!file_) return !failed_;
  // Samples that do not fill a whole frame are dropped: 5 stereo samples count as 2 frames. Open
  // refuses fewer than 1 channel, so this cannot divide by zero while a file is open.
  const size_t frames = interleaved.size() / static_cast<size_t>(channels_);
  scratch_.resize(frames * static_cast<size_t>(channels_) * 2);
  uint8_t* p = scratch_.data();
  for (size_t i = 0; i < frames * static_cast<size_t>(channels_); ++i) PutU16(p, static_cast<uint16_t>(interleaved[i]));
  if (std::fwrite(scratch_.data(), 1, scratch_.size(), file_) != scratch_.size()) return Failed(error, "cannot write");
  frames_ += frames;
  return true;
}

bool WavWriter::Append(const float* interleaved, size_t frames, std::string* error) {
  if (!file_) return !failed_;
  const size_t n = frames * static_cast<size_t>(channels_);
  scratch_.resize(n * 2);
  uint8_t* p = scratch_.data();
  for (size_t i = 0; i < n; ++i) {
    const float v = std::clamp(interleaved[i], -1.0f, 1.0f);
    // Scaling by 32767 keeps both ends inside int16_t: 1.0 gives 32767, -1.0 gives -32767, and 0.5
    // gives 16383.5, which lround takes to 16384.
    PutU16(p, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))));
  }
  if (std::fwrite(scratch_.data(), 1, scratch_.size(), file_) != scratch_.size()) return Failed(error, "cannot write");
  frames_ += frames;
  return true;
}

bool WavWriter::Close(std::string* error) {
  if (!file_) return !failed_;
  const bool ok = WriteHeader() && std::fflush(file_) == 0;
  if (!ok) return Failed(error, "cannot finish");
  if (std::fclose(file_) != 0) {
    // fclose ends the stream even when it reports an error, so the pointer is cleared before
    // Failed could close it a second time.
    file_ = nullptr;
    return Failed(error, "cannot finish");
  }
  file_ = nullptr;
  return true;
}

}  // namespace engine
