#pragma once
// A sound: either decoded PCM (interleaved 16-bit integers as read from a WAV file or decoded
// from a short Ogg Vorbis file, or floats made in code), or a streamed clip that keeps its Ogg Vorbis file compressed and is decoded
// piece by piece while it plays (music: ".ogg" files longer than kWholeDecodeSeconds). Both know their channel count, sample
// rate and length. Clips are immutable once made, so the mixer may read them from the audio
// device's thread while the game holds them too. `name` (from Asset) is the file name without
// extension, as the game looks clips up; callers may rename a clip they own.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/storage/Asset.h"

namespace engine {

class VorbisDecoder;

class AudioClip : public Asset {
 public:
  ~AudioClip() override;

  // The ".wav" and ".ogg" loaders of the resource folders, so Resources::Load<AudioClip>(
  // "Sounds/Button") and LoadAll<AudioClip>("Sounds") work. They register themselves before main
  // (see AudioClip.cpp); calling this again is harmless.
  static void RegisterLoaders();

  // --- Making clips ---
  static std::shared_ptr<AudioClip> FromInt16(std::string name, std::vector<int16_t> interleaved, int channels,
                                              int sampleRate);
  static std::shared_ptr<AudioClip> FromFloat(std::string name, std::vector<float> interleaved, int channels,
                                              int sampleRate);
  // A streamed clip over an Ogg Vorbis file's bytes. nullptr, with the reason in `error`, when
  // the bytes are not a playable Vorbis stream.
  static std::shared_ptr<AudioClip> FromOggVorbis(std::string name, std::vector<uint8_t> bytes,
                                                  std::string* error = nullptr);
  // An Ogg Vorbis file's clip as the ".ogg" loader makes it: decoded whole to 16-bit PCM when it
  // lasts at most kWholeDecodeSeconds (effects, voices), else streamed over a copy of the bytes
  // (music). nullptr, with the reason in `error`, when the file is not playable or is damaged
  // anywhere in the decoded part.
  static std::shared_ptr<AudioClip> DecodeOggVorbis(std::string name, std::span<const uint8_t> bytes,
                                                    std::string* error = nullptr);
  static constexpr int kWholeDecodeSeconds = 10;
  // A sine tone, for tests and placeholders.
  static std::shared_ptr<AudioClip> Tone(std::string name, float seconds, float hz = 440, int sampleRate = 22050,
                                         float amplitude = 0.5f);

  // --- Reading ---
  int channels() const { return channels_; }
  int frequency() const { return sampleRate_; }  // sample rate in Hz
  int64_t samples() const { return frames_; }    // frames (one sample per channel each)
  float length() const { return sampleRate_ > 0 ? static_cast<float>(static_cast<double>(frames_) / sampleRate_) : 0; }
  bool isFloat() const { return !float_.empty(); }
  // Kept compressed and decoded while it plays; Sample() then reads 0 (the mixer streams it).
  bool isStreamed() const { return !encoded_.empty(); }
  // A decoder over the compressed bytes (the clip must outlive it); nullptr for PCM clips.
  std::unique_ptr<VorbisDecoder> OpenDecoder() const;
  size_t encodedBytes() const { return encoded_.size(); }

  // Sample of `channel` in `frame`, in [-1, 1]; 0 outside the clip.
  float Sample(int64_t frame, int channel) const {
    if (frame < 0 || frame >= frames_ || channel < 0 || channel >= channels_) return 0;
    const size_t i = static_cast<size_t>(frame) * static_cast<size_t>(channels_) + static_cast<size_t>(channel);
    return float_.empty() ? static_cast<float>(int16_[i]) * (1.0f / 32768.0f) : float_[i];
  }
  const std::vector<int16_t>& int16Data() const { return int16_; }
  const std::vector<float>& floatData() const { return float_; }

 private:
  AudioClip() = default;
  // A clip over the whole frames of `interleaved` (a trailing partial frame is dropped),
  // stored in the member `into`.
  template <class T>
  static std::shared_ptr<AudioClip> Make(std::string name, std::vector<T> interleaved, int channels,
                                         int sampleRate, std::vector<T> AudioClip::*into);
  std::vector<int16_t> int16_;
  std::vector<float> float_;
  std::vector<uint8_t> encoded_;  // a streamed clip's Ogg Vorbis file
  int channels_ = 1;
  int sampleRate_ = 0;
  int64_t frames_ = 0;
};

}  // namespace engine
