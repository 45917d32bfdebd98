#pragma once
// Writes a 16-bit PCM WAV file as the sound comes, without holding it all: the headless
// runner's --audio-out records a whole run through it.
//
//   WavWriter wav;
//   if (!wav.Open("run.wav", 2, 48000, &why)) ...
//   wav.Append(mixed, frames);      // floats in [-1, 1], interleaved; clipped and rounded
//   wav.Close(&why);                // writes the sizes into the header
//
// A file that cannot be written reports why once (Open, the first failing Append, or Close);
// a writer whose file failed ignores the rest quietly.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace engine {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Open(const std::filesystem::path& path, int channels, int sampleRate, std::string* error = nullptr);
  bool Append(const float* interleaved, size_t frames, std::string* error = nullptr);
  bool Append(std::span<const int16_t> interleaved, std::string* error = nullptr);
  bool Close(std::string* error = nullptr);

  bool open() const { return file_ != nullptr; }
  uint64_t frames() const { return frames_; }

 private:
  bool WriteHeader();
  bool Failed(std::string* error, const std::string& what);

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  int channels_ = 0;
  int sampleRate_ = 0;
  uint64_t frames_ = 0;
  bool failed_ = false;
  std::vector<uint8_t> scratch_;
};

}  // namespace engine
