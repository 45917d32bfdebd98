#pragma once
// A decoded sound: interleaved PCM frames (16-bit integers as read from a WAV file, or floats
// made in code), the channel count and the sample rate. Clips are immutable once made, so the
// mixer may read them from the audio device's thread while the game holds them too. `name`
// (from Asset) is the file name without extension, as the game looks clips up.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/Asset.h"

namespace engine {

class AudioClip : public Asset {
 public:
  ~AudioClip() override;

  // The ".wav" loader of the resource folders, so Resources::Load<AudioClip>("Sounds/Button")
  // and LoadAll<AudioClip>("Sounds") work. It registers itself before main (see AudioClip.cpp);
  // calling it again is harmless.
  static void RegisterLoaders();

  // --- Making clips ---
  static std::shared_ptr<AudioClip> FromInt16(std::string name, std::vector<int16_t> interleaved, int channels,
                                              int sampleRate);
  static std::shared_ptr<AudioClip> FromFloat(std::string name, std::vector<float> interleaved, int channels,
                                              int sampleRate);
  // A sine tone, for tests and placeholders.
  static std::shared_ptr<AudioClip> Tone(std::string name, float seconds, float hz = 440, int sampleRate = 22050,
                                         float amplitude = 0.5f);

  // --- Reading ---
  int channels() const { return channels_; }
  int frequency() const { return sampleRate_; }  // sample rate in Hz
  int64_t samples() const { return frames_; }    // frames (one sample per channel each)
  float length() const { return sampleRate_ > 0 ? static_cast<float>(static_cast<double>(frames_) / sampleRate_) : 0; }
  bool isFloat() const { return !float_.empty(); }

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
  int channels_ = 1;
  int sampleRate_ = 0;
  int64_t frames_ = 0;
};

}  // namespace engine
