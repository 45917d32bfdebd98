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
    // The bytes are copied once: the clip keeps them compressed for as long as it lives.
    Resources::RegisterLoader<AudioClip>({".ogg"}, [](const AssetFile& file, std::string& error) {
      return FromOggVorbis(file.file.stem().string(), file.bytes, &error);
    });
  });
}

namespace {
[[maybe_unused]] const bool kLoadersRegistered = (AudioClip::RegisterLoaders(), true);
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
