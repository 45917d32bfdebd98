#pragma once
// The sound card: one SDL audio device (stereo float, 48 kHz asked for, whatever SDL gives
// accepted) whose callback asks the engine's mixer for samples. The callback runs on SDL's audio
// thread and must never wait: the mixer takes no lock and allocates nothing there, and the music
// is decoded ahead on the mixer's own streaming thread. When no device opens, one warning says
// why and the game goes on silent: the mixer then moves playheads by itself.

#include <SDL2/SDL.h>

#include <string>

namespace engine {

class AudioMixer;

class SdlAudioDevice {
 public:
  SdlAudioDevice() = default;
  ~SdlAudioDevice() { Close(); }
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Opens the default output and starts it; false (after one warning) when there is none.
  // The mixer must outlive the device, or Close() must run first.
  bool Open(AudioMixer& mixer);
  void Close();
  // The application went to the background (or came back): the device stops pulling samples,
  // so sounds hold their place.
  void SetPaused(bool paused);

  bool open() const { return device_ != 0; }
  int sampleRate() const { return rate_; }
  int channels() const { return channels_; }

 private:
  static void Callback(void* self, Uint8* stream, int length);

  SDL_AudioDeviceID device_ = 0;
  AudioMixer* mixer_ = nullptr;
  int rate_ = 0;
  int channels_ = 0;
  bool audioInit_ = false;
};

}  // namespace engine
