#pragma once
// The engine's mixer: the list of playing voices (one clip sounding on one audio source) and
// their playheads. Audio sources start, change and stop voices; the mixer moves them on.
//
// Who moves the playheads (exactly one side at a time, so two clocks never race):
//   no device attached (headless runner, tests, no sound card)
//       Update() advances every voice by the frame's real duration x pitch, so isPlaying,
//       time and clip lengths behave as they would on a device.
//   a device attached (SetDeviceAttached(true), the audio backend does this)
//       only Mix() advances voices, by the frames it wrote; Update() just drops finished ones.
// The playhead itself lives only here, in the voice, guarded by one mutex; sources read it
// back through Query. Mix() may run on the device's callback thread; everything else is main
// thread. Nothing in here reads a clock other than the engine's.
//
// Voices started during a frame first move in the next frame, as a sound started "now" has
// played nothing yet at the end of the frame that asked for it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/scene/Engine.h"

namespace engine {

class AudioClip;

class AudioMixer : public Subsystem {
 public:
  using VoiceId = uint64_t;  // 0 = none

  // What a source asks for when it starts a voice.
  struct VoiceStart {
    uint64_t owner = 0;  // the source's id; params below are shared by all its voices
    std::shared_ptr<const AudioClip> clip;
    double startSeconds = 0;
    bool loop = false;
    float gainScale = 1;  // a one-shot's own volume
  };
  // The source-wide settings, applied to every voice of one owner.
  struct OwnerParams {
    float volume = 1;
    float pitch = 1;  // below 0 counts as 0 (the voice holds still)
    bool mute = false;
    bool paused = false;
  };
  struct VoiceState {
    bool alive = false;  // started and neither finished nor stopped
    double seconds = 0;  // playhead
  };

  explicit AudioMixer(Engine& engine);
  ~AudioMixer() override;
  // The mixer of the running engine (created on first use).
  static AudioMixer& Get();

  // --- Voices (main thread) ---
  VoiceId Start(const VoiceStart& start, const OwnerParams& params);
  void Stop(VoiceId id);
  void StopOwner(uint64_t owner);
  void SetOwnerParams(uint64_t owner, const OwnerParams& params);
  void SetLoop(VoiceId id, bool loop);
  void Seek(VoiceId id, double seconds);
  VoiceState Query(VoiceId id) const;
  // True while any voice of `owner` is alive and not paused.
  bool IsOwnerPlaying(uint64_t owner) const;
  size_t voiceCount() const;  // alive voices
  static uint64_t NewOwnerId();

  // --- Device side ---
  // Fills `out` (frames x channels interleaved floats, overwritten) with every voice mixed at
  // `sampleRate`, resampled by clip rate x pitch, scaled by volume, wrapped when looping, and
  // advances those voices. Safe from the audio device's thread.
  void Mix(float* out, int frames, int channels, int sampleRate);
  void SetDeviceAttached(bool attached);
  bool deviceAttached() const;
  void SetMasterVolume(float volume);
  float masterVolume() const;

  // --- Frame loop ---
  void Update() override;

 private:
  struct Voice {
    VoiceId id = 0;
    uint64_t owner = 0;
    std::shared_ptr<const AudioClip> clip;
    double frame = 0;  // playhead in clip frames
    bool loop = false;
    bool finished = false;
    float gainScale = 1;
    OwnerParams params;
    int64_t startFrame = 0;  // engine frame in which it started
  };
  Voice* FindLocked(VoiceId id);
  const Voice* FindLocked(VoiceId id) const;
  static void AdvanceLocked(Voice& v, double clipFrames);

  Engine& engine_;
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  VoiceId nextId_ = 1;
  bool deviceAttached_ = false;
  float masterVolume_ = 1;
  double lastRealtime_ = 0;
};

}  // namespace engine
