#include "platform/sdl/SdlAudioDevice.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/audio/AudioMixer.h"
#include "platform/log/Log.h"

namespace {

// ALSA's own error handler writes a screen of lines to stderr when there is no sound card
// (each device SDL tries); ours says it once. The library is the one SDL loads by name, so
// the handler set here is the one SDL's ALSA calls go through. Nothing happens without it.
extern "C" void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return true;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsaErrors);
    return true;  // kept loaded for the life of the program, as SDL keeps it
  }();
  (void)done;
}

}  // namespace

namespace engine {

bool SdlAudioDevice::Open(AudioMixer& mixer) {
  Close();
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("[Audio] no audio device (") + SDL_GetError() + "); the game goes on silent");
    return false;
  }
  audioInit_ = true;
  mixer_ = &mixer;
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Any rate and channel count is fine: the mixer resamples to what the device wants.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) {
    Log::Warning(std::string("[Audio] no audio device (") + SDL_GetError() + "); the game goes on silent");
    mixer_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInit_ = false;
    return false;
  }
  rate_ = have.freq;
  channels_ = have.channels;
  mixer.SetDeviceAttached(true);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
    if (mixer_) mixer_->SetDeviceAttached(false);
  }
  mixer_ = nullptr;
  if (audioInit_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInit_ = false;
  }
}

void SdlAudioDevice::SetPaused(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudioDevice::Callback(void* self, Uint8* stream, int length) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  const int frames = length / static_cast<int>(sizeof(float)) / device->channels_;
  if (!device->mixer_ || frames <= 0) {
    std::memset(stream, 0, static_cast<size_t>(length));
    return;
  }
  device->mixer_->Mix(reinterpret_cast<float*>(stream), frames, device->channels_, device->rate_);
}

}  // namespace engine
