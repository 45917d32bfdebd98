/*
 * Turns a component's calls into requests to the mixer, which does the actual playing. Two ids tie
 * them together: owner_ marks everything this source starts, while voice_ names the voice of its
 * own clip and is 0 before one is started. Volume, pitch, mute and pause sit in params_, which is
 * changed here and then pushed whole for the owner. A start position set while nothing plays waits
 * in pendingTime_ until Play hands it to a new voice.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"

namespace engine {

AudioSource::AudioSource() : owner_(AudioMixer::NewOwnerId()) {}

AudioSource::~AudioSource() {
  // Normally OnDisable already stopped everything; a source that never woke up may still own
  // nothing, and a mixer that is gone owns nothing either.
  if (Engine* e = Engine::TryGet())
    if (AudioMixer* m = e->FindService<AudioMixer>()) m->StopOwner(owner_);
}

AudioMixer* AudioSource::Mixer() const {
  Engine* e = Engine::TryGet();
  return e ? &e->Service<AudioMixer>() : nullptr;
}

void AudioSource::PushParams() {
  if (Engine* e = Engine::TryGet())
    if (AudioMixer* m = e->FindService<AudioMixer>()) m->SetOwnerParams(owner_, params_);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  if (clip == clip_) return;
  // Stops only the clip's own voice by its id, not the whole owner, so one-shots are left alone.
  // The waiting position goes too, since it was clamped to the old clip's length.
  if (voice_)
    if (AudioMixer* m = Mixer()) m->Stop(voice_);
  voice_ = 0;
  pendingTime_ = 0;
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  params_.volume = std::clamp(volume, 0.0f, 1.0f);
  PushParams();
}

void AudioSource::SetPitch(float pitch) {
  params_.pitch = pitch;
  PushParams();
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (voice_)
    if (AudioMixer* m = Mixer()) m->SetLoop(voice_, loop);
}

void AudioSource::SetMute(bool mute) {
  params_.mute = mute;
  PushParams();
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("[AudioSource] cannot play a disabled audio source on " + name());
    return;
  }
  AudioMixer* m = Mixer();
  if (!m) return;
  if (voice_) m->Stop(voice_);
  voice_ = 0;
  params_.paused = false;
  // Pushed before the clip check, so Play on a source without a clip still unpauses its one-shots.
  m->SetOwnerParams(owner_, params_);
  if (!clip_) return;
  voice_ = m->Start({owner_, clip_, pendingTime_, loop_, 1.0f}, params_);
  // The position is used once: after SetTime(3) on a longer clip, the first Play starts at 3
  // seconds and a second Play starts at 0.
  pendingTime_ = 0;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
  if (!clip) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("[AudioSource] cannot play a disabled audio source on " + name());
    return;
  }
  // The returned id is not kept, so SetLoop, SetTime and time never reach a one-shot; it is
  // governed through owner_ alone. A negative scale becomes 0, which is silence.
  if (AudioMixer* m = Mixer()) m->Start({owner_, std::move(clip), 0.0, false, std::max(0.0f, volumeScale)}, params_);
}

void AudioSource::Pause() {
  params_.paused = true;
  PushParams();
}

void AudioSource::UnPause() {
  params_.paused = false;
  PushParams();
}

void AudioSource::Stop() {
  if (Engine* e = Engine::TryGet())
    if (AudioMixer* m = e->FindService<AudioMixer>()) m->StopOwner(owner_);
  voice_ = 0;
  pendingTime_ = 0;
  params_.paused = false;
}

bool AudioSource::isPlaying() const {
  Engine* e = Engine::TryGet();
  AudioMixer* m = e ? e->FindService<AudioMixer>() : nullptr;
  return m && m->IsOwnerPlaying(owner_);
}

float AudioSource::time() const {
  if (voice_) {
    Engine* e = Engine::TryGet();
    if (AudioMixer* m = e ? e->FindService<AudioMixer>() : nullptr) {
      // voice_ keeps its value after the clip runs out, so a non-zero id does not prove there is
      // sound; the mixer has to be asked.
      const auto state = m->Query(voice_);
      if (state.alive) return static_cast<float>(state.seconds);
    }
    return 0;  // the clip has ended
  }
  return static_cast<float>(pendingTime_);
}

void AudioSource::SetTime(float seconds) {
  // With no clip the limit is 0, so any position becomes 0. With a 10 second clip, 12 becomes 10
  // and -1 becomes 0.
  const double limit = clip_ ? clip_->length() : 0.0;
  const double t = std::clamp(static_cast<double>(seconds), 0.0, limit);
  if (voice_) {
    AudioMixer* m = Mixer();
    if (m && m->Query(voice_).alive) {
      m->Seek(voice_, t);
      return;
    }
    // Forgetting the finished voice lets time() report the new pending position instead of 0.
    voice_ = 0;
  }
  pendingTime_ = t;
}

Vector3 AudioSource::position() const { return gameObject() ? gameObject()->transform().position() : Vector3{}; }

void AudioSource::OnEnable() {
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
