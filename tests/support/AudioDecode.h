#pragma once
// A streamed clip decoded whole at once, the reference the tests compare the stream with, and
// the bytes of a sound file, for tests that damage a copy of one.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/VorbisDecoder.h"

namespace testing_support {

inline std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<float> DecodeWhole(const engine::AudioClip& clip) {
  auto dec = clip.OpenDecoder();
  std::vector<float> all;
  if (!dec) return all;
  const size_t channels = static_cast<size_t>(dec->channels());
  std::vector<float> piece(4096 * channels);
  int got = 0;
  while ((got = dec->Read(piece.data(), 4096)) > 0)
    all.insert(all.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(got) * channels));
  return all;
}

}  // namespace testing_support
