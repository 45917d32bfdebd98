#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "platform/audio/VorbisDecoder.h"
#include "platform/audio/WavDecoder.h"
#include "platform/storage/Resources.h"

namespace engine {

// The destructor is the class's key function: its vtable and type information live only in
// this file, so any program that names AudioClip (Resources::Load<AudioClip> does) links this
// file, and the registration below runs before main.
AudioClip::~AudioClip() = default;

void AudioClip::RegisterLoaders() {
  static std::once_flag once;
  std::call_once(once, [] {
    Resources::RegisterLoader<AudioClip>({".wav"}, [](const AssetFile& file, std::string& error) {
      return WavDecoder::Decode(file.bytes, file.file.stem().string(), &error);
    });
    // Effects and voices (short) are decoded whole here, so playing one costs what a WAV does;
    // music (long) stays compressed, the bytes copied once, and is decoded while it plays.
    Resources::RegisterLoader<AudioClip>({".ogg"}, [](const AssetFile& file, std::string& error) {
      return DecodeOggVorbis(file.file.stem().string(), file.bytes, &error);
    });
  });
}

namespace {
[[maybe_unused]] const bool kLoadersRegistered = (AudioClip::RegisterLoaders(), true);

// Whether the file still ends with its stream's last page, whole. A file cut short decodes
// cleanly up to the cut (the decoder takes the length from the last page it finds), so without
// this a truncated clip would play its first part and say nothing.
bool EndsWithTheLastPage(std::span<const uint8_t> bytes) {
  constexpr size_t kHeader = 27;  // "OggS", version, flags, granule, serial, sequence, crc, segments
  if (bytes.size() < kHeader) return false;
  for (size_t at = bytes.size() - kHeader + 1; at-- > 0;) {
    if (bytes[at] != 'O' || bytes[at + 1] != 'g' || bytes[at + 2] != 'g' || bytes[at + 3] != 'S' || bytes[at + 4] != 0)
      continue;
    const size_t segments = bytes[at + 26];
    if (at + kHeader + segments > bytes.size()) return false;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += bytes[at + kHeader + i];
    constexpr uint8_t kEndOfStream = 0x04;
    return (bytes[at + 5] & kEndOfStream) != 0 && at + kHeader + segments + body <= bytes.size();
  }
  return false;
}
}  // namespace

template <class T>
std::shared_ptr<AudioClip> AudioClip::Make(std::string name, std::vector<T> interleaved, int channels,
                                           int sampleRate, std::vector<T> AudioClip::*into) {
  if (channels < 1 || sampleRate <= 0) return nullptr;
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name = std::move(name);
  clip->channels_ = channels;
  clip->sampleRate_ = sampleRate;
  clip->frames_ = static_cast<int64_t>(interleaved.size() / static_cast<size_t>(channels));
  interleaved.resize(static_cast<size_t>(clip->frames_) * static_cast<size_t>(channels));
  (*clip).*into = std::move(interleaved);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromInt16(std::string name, std::vector<int16_t> interleaved, int channels,
                                                int sampleRate) {
  return Make(std::move(name), std::move(interleaved), channels, sampleRate, &AudioClip::int16_);
}

std::shared_ptr<AudioClip> AudioClip::FromFloat(std::string name, std::vector<float> interleaved, int channels,
                                                int sampleRate) {
  return Make(std::move(name), std::move(interleaved), channels, sampleRate, &AudioClip::float_);
}

std::shared_ptr<AudioClip> AudioClip::FromOggVorbis(std::string name, std::vector<uint8_t> bytes, std::string* error) {
  const auto decoder = VorbisDecoder::Open(bytes, error);
  if (!decoder) return nullptr;
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name = std::move(name);
  clip->channels_ = decoder->channels();
  clip->sampleRate_ = decoder->sampleRate();
  clip->frames_ = decoder->frames();
  clip->encoded_ = std::move(bytes);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::DecodeOggVorbis(std::string name, std::span<const uint8_t> bytes,
                                                     std::string* error) {
  const auto decoder = VorbisDecoder::Open(bytes, error);
  if (!decoder) return nullptr;
  if (decoder->frames() > static_cast<int64_t>(kWholeDecodeSeconds) * decoder->sampleRate())
    return FromOggVorbis(std::move(name), std::vector<uint8_t>(bytes.begin(), bytes.end()), error);
  if (!EndsWithTheLastPage(bytes)) {
    if (error) *error = "the file is cut short (its last Ogg page is missing)";
    return nullptr;
  }
  const int channels = decoder->channels();
  std::vector<float> decoded(static_cast<size_t>(decoder->frames()) * static_cast<size_t>(channels));
  const int64_t got = decoder->Read(decoded.data(), static_cast<int>(decoder->frames()));
  if (decoder->failed() || got <= 0) {
    if (error) *error = "the Vorbis data is damaged after " + std::to_string(got) + " of " +
                        std::to_string(decoder->frames()) + " frames";
    return nullptr;
  }
  std::vector<int16_t> pcm(static_cast<size_t>(got) * static_cast<size_t>(channels));
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(decoded[i], -1.0f, 1.0f) * 32767.0f));
  return FromInt16(std::move(name), std::move(pcm), channels, decoder->sampleRate());
}

std::unique_ptr<VorbisDecoder> AudioClip::OpenDecoder() const {
  if (encoded_.empty()) return nullptr;
  return VorbisDecoder::Open(encoded_);
}

std::shared_ptr<AudioClip> AudioClip::Tone(std::string name, float seconds, float hz, int sampleRate, float amplitude) {
  const auto frames = static_cast<size_t>(std::max(0.0, std::round(static_cast<double>(seconds) * sampleRate)));
  std::vector<float> data(frames);
  for (size_t i = 0; i < frames; ++i)
    data[i] =
        amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / sampleRate));
  return FromFloat(std::move(name), std::move(data), 1, sampleRate);
}

}  // namespace engine
