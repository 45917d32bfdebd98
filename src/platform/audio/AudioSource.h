#pragma once
// A component that plays clips through the engine's mixer.
//
//   auto* src = object->AddComponent<AudioSource>();
//   src->SetClip(clip); src->SetLoop(true); src->Play();   // the source's own clip
//   src->PlayOneShot(click, 0.8f);                         // overlapping fire-and-forget plays
//
// One source has its own clip (Play, Pause, UnPause, Stop, time, loop) and any number of
// one-shots on top of it. volume, pitch and mute apply to everything the source plays, even
// what already sounds. isPlaying is true while the clip or any one-shot sounds and the source
// is not paused; a finished non-looping clip reads as stopped with time 0. Pause and UnPause
// cover the one-shots too; Stop ends all of it. Disabling or destroying the source stops it.
// The playhead is kept by the mixer (see AudioMixer.h); this component holds no clock.
// Pitch below 0 holds the sound still (no reverse play). There is no spatial panning: the
// game is 2D and plays every sound at full width; position() is kept for callers that place
// sounds.

#include <memory>

#include "platform/audio/AudioMixer.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class AudioClip;

class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  // --- Settings ---
  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<AudioClip> clip);  // stops the clip that was playing
  float volume() const { return params_.volume; }
  void SetVolume(float volume);  // clamped to [0, 1]
  float pitch() const { return params_.pitch; }
  void SetPitch(float pitch);
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  bool mute() const { return params_.mute; }
  void SetMute(bool mute);
  bool playOnAwake = false;  // play the clip whenever the source becomes enabled

  // --- Playback ---
  void Play();  // the clip from `time` (0 unless set before), unpausing the source
  void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1);
  void Pause();
  void UnPause();
  void Stop();
  bool isPlaying() const;
  bool isPaused() const { return params_.paused; }
  float time() const;           // playhead of the clip in seconds
  void SetTime(float seconds);  // seeks while playing; otherwise where the next Play starts
  Vector3 position() const;     // world position of the object

  uint64_t ownerId() const { return owner_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  AudioMixer* Mixer() const;
  void PushParams();

  uint64_t owner_;
  std::shared_ptr<AudioClip> clip_;
  AudioMixer::OwnerParams params_;
  bool loop_ = false;
  AudioMixer::VoiceId voice_ = 0;  // the source's own clip
  double pendingTime_ = 0;
};

}  // namespace engine
