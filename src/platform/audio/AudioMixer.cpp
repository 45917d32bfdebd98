#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/audio/AudioClip.h"

namespace engine {

AudioMixer::AudioMixer(Engine& engine) : engine_(engine), lastRealtime_(engine.clock().realtimeSinceStartup()) {}

AudioMixer::~AudioMixer() = default;

AudioMixer& AudioMixer::Get() { return Engine::Get().Service<AudioMixer>(); }

uint64_t AudioMixer::NewOwnerId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

AudioMixer::Voice* AudioMixer::FindLocked(VoiceId id) {
  for (Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

const AudioMixer::Voice* AudioMixer::FindLocked(VoiceId id) const {
  for (const Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

AudioMixer::VoiceId AudioMixer::Start(const VoiceStart& start, const OwnerParams& params) {
  if (!start.clip) return 0;
  std::lock_guard lock(mutex_);
  Voice v;
  v.id = nextId_++;
  v.owner = start.owner;
  v.clip = start.clip;
  v.loop = start.loop;
  v.gainScale = start.gainScale;
  v.params = params;
  v.startFrame = engine_.clock().frameCount();
  const double frames = static_cast<double>(start.clip->samples());
  v.frame = std::clamp(start.startSeconds * start.clip->frequency(), 0.0, frames);
  // A clip with nothing left to play is over at once (an empty clip, or started at its end).
  v.finished = frames <= 0 || (v.frame >= frames && !v.loop);
  if (v.loop && frames > 0 && v.frame >= frames) v.frame = 0;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void AudioMixer::Stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void AudioMixer::StopOwner(uint64_t owner) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [owner](const Voice& v) { return v.owner == owner; });
}

void AudioMixer::SetOwnerParams(uint64_t owner, const OwnerParams& params) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.owner == owner) v.params = params;
}

void AudioMixer::SetLoop(VoiceId id, bool loop) {
  std::lock_guard lock(mutex_);
  if (Voice* v = FindLocked(id)) v->loop = loop;
}

void AudioMixer::Seek(VoiceId id, double seconds) {
  std::lock_guard lock(mutex_);
  if (Voice* v = FindLocked(id); v && !v->finished)
    v->frame = std::clamp(seconds * v->clip->frequency(), 0.0, static_cast<double>(v->clip->samples()));
}

AudioMixer::VoiceState AudioMixer::Query(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = FindLocked(id);
  if (!v || v->finished) return {};
  return {true, v->frame / v->clip->frequency()};
}

bool AudioMixer::IsOwnerPlaying(uint64_t owner) const {
  std::lock_guard lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(),
                     [owner](const Voice& v) { return v.owner == owner && !v.finished && !v.params.paused; });
}

size_t AudioMixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.finished; }));
}

void AudioMixer::SetDeviceAttached(bool attached) {
  std::lock_guard lock(mutex_);
  deviceAttached_ = attached;
}

bool AudioMixer::deviceAttached() const {
  std::lock_guard lock(mutex_);
  return deviceAttached_;
}

void AudioMixer::SetMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  masterVolume_ = std::max(0.0f, volume);
}

float AudioMixer::masterVolume() const {
  std::lock_guard lock(mutex_);
  return masterVolume_;
}

// Wraps a looping voice, ends a one-shot that ran past its last frame.
void AudioMixer::AdvanceLocked(Voice& v, double clipFrames) {
  if (v.frame < clipFrames) return;
  if (v.loop && clipFrames > 0)
    v.frame = std::fmod(v.frame, clipFrames);
  else
    v.finished = true;
}

void AudioMixer::Update() {
  const double now = engine_.clock().realtimeSinceStartup();
  const double dt = std::max(0.0, now - lastRealtime_);
  lastRealtime_ = now;
  const int64_t frame = engine_.clock().frameCount();
  std::lock_guard lock(mutex_);
  if (!deviceAttached_) {
    for (Voice& v : voices_) {
      if (v.finished || v.params.paused || v.startFrame == frame) continue;
      const double clipFrames = static_cast<double>(v.clip->samples());
      v.frame += dt * std::max(0.0f, v.params.pitch) * v.clip->frequency();
      AdvanceLocked(v, clipFrames);
    }
  }
  std::erase_if(voices_, [](const Voice& v) { return v.finished; });
}

void AudioMixer::Mix(float* out, int frames, int channels, int sampleRate) {
  if (!out || frames <= 0 || channels <= 0) return;
  std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
  if (sampleRate <= 0) return;
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.finished || v.params.paused) continue;
    const AudioClip& clip = *v.clip;
    const double clipFrames = static_cast<double>(clip.samples());
    const double step = std::max(0.0f, v.params.pitch) * clip.frequency() / sampleRate;
    const float gain = v.params.mute ? 0.0f : v.params.volume * v.gainScale * masterVolume_;
    const int clipChannels = clip.channels();
    for (int i = 0; i < frames && !v.finished; ++i) {
      const auto index = static_cast<int64_t>(v.frame);
      const auto frac = static_cast<float>(v.frame - static_cast<double>(index));
      int64_t next = index + 1;
      if (next >= clip.samples() && v.loop) next = 0;
      float* dst = out + static_cast<size_t>(i) * static_cast<size_t>(channels);
      if (gain != 0.0f) {
        for (int c = 0; c < channels; ++c) {
          float s;
          if (clipChannels == 1) {
            s = clip.Sample(index, 0) + (clip.Sample(next, 0) - clip.Sample(index, 0)) * frac;
          } else if (channels == 1) {
            // Stereo clip on a mono device: both sides, averaged.
            float sum = 0;
            for (int k = 0; k < clipChannels; ++k)
              sum += clip.Sample(index, k) + (clip.Sample(next, k) - clip.Sample(index, k)) * frac;
            s = sum / static_cast<float>(clipChannels);
          } else if (c < clipChannels) {
            s = clip.Sample(index, c) + (clip.Sample(next, c) - clip.Sample(index, c)) * frac;
          } else {
            s = 0;
          }
          dst[c] += s * gain;
        }
      }
      v.frame += step;
      AdvanceLocked(v, clipFrames);
    }
  }
  for (size_t i = 0; i < static_cast<size_t>(frames) * static_cast<size_t>(channels); ++i)
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
