#pragma once
// Reads RIFF/WAVE files: 16-bit integer PCM, mono or stereo, any sample rate. Unknown chunks
// (LIST, fact, cue ...) are skipped; WAVE_FORMAT_EXTENSIBLE is accepted when its sub-format is
// PCM. Everything else is refused with a reason, never guessed at.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class AudioClip;

class WavDecoder {
 public:
  // Decodes `bytes` into a clip called `name`. On failure returns nullptr and, when `error`
  // is given, stores the reason ("not a RIFF/WAVE file", "24-bit samples are not supported").
  static std::shared_ptr<AudioClip> Decode(std::span<const uint8_t> bytes, std::string name,
                                           std::string* error = nullptr);
  // Reads and decodes a file; the clip is named after the file without its extension. A file
  // that cannot be read or decoded logs one error naming the path and the reason.
  static std::shared_ptr<AudioClip> Load(const std::filesystem::path& path);

  // Writes 16-bit PCM as a WAV file (tests and tools write fixtures with it).
  static bool Write(const std::filesystem::path& path, std::span<const int16_t> interleaved, int channels,
                    int sampleRate);
};

}  // namespace engine
