#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioStream.h"
#include "platform/audio/AudioStreamer.h"
#include "platform/log/Log.h"

namespace engine {

struct AudioMixer::Slot {
  // Set by the main thread before the voice's Start command; read-only to the mixing side.
  VoiceId id = 0;  // main thread only
  const AudioClip* clip = nullptr;  // the main thread holds the clip until the slot comes back
  AudioStream* stream = nullptr;    // a streamed clip's decoded frames (none under DeviceMode::None)
  bool streamed = false;
  int64_t startEngineFrame = 0;

  // The mixing side's state (first values set by the main thread before Start).
  VoiceId mixId = 0;  // the voice the mixing side is playing here (commands for others are late)
  bool active = false;
  bool loop = false;
  bool stopping = false;  // fading out; ends when silent
  bool fresh = true;      // no buffer rendered yet: start at the target gain, not from 0
  float gainScale = 1;
  float gain = 0;  // gain reached at the end of the last buffer
  OwnerParams params;
  // PCM: the playhead in clip frames. Streamed: frames played since the stream began at
  // streamStart (not wrapped), with ringBase the part of them the ring has already let go.
  double frame = 0;
  int64_t streamStart = 0;
  int64_t ringBase = 0;

  // Published to the main thread.
  std::atomic<double> seconds{0};
  std::atomic<bool> finished{true};
};

namespace {

// Commands pile up only while a device stalls; 4096 is several seconds of a busy game.
constexpr size_t kCommandCapacity = 4096;

float Target(const AudioMixer::OwnerParams& p, float gainScale, float master, bool stopping) {
  if (p.paused || p.mute || stopping) return 0.0f;
  return p.volume * gainScale * master;
}

// Moves `g` toward `target` by at most `step`.
inline float Glide(float g, float target, float step) {
  if (g < target) return g + step < target ? g + step : target;
  if (g > target) return g - step > target ? g - step : target;
  return g;
}

// Adds one frame of a clip (left, right; equal for mono clips) to `dst`: mono clips on every
// channel, stereo clips on the first two, averaged on a mono device.
inline void Put(float* dst, int channels, int clipChannels, float l, float r, float g) {
  if (channels == 1) {
    dst[0] += (clipChannels == 1 ? l : 0.5f * (l + r)) * g;
    return;
  }
  dst[0] += l * g;
  dst[1] += r * g;
  if (clipChannels == 1)
    for (int c = 2; c < channels; ++c) dst[c] += l * g;
}

// Music under several effects can add up past full scale. Up to kKnee the sum passes untouched;
// above it, it bends smoothly towards 1 instead of being cut flat (which crackles).
constexpr float kKnee = 0.75f;
inline float SoftLimit(float x) {
  const float a = std::abs(x);
  if (a <= kKnee) return x;
  const float bent = kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
  return x < 0 ? -bent : bent;
}

template <class T>
constexpr float kScale = std::is_same_v<T, int16_t> ? 1.0f / 32768.0f : 1.0f;

}  // namespace

AudioMixer::AudioMixer(Engine& engine)
    : engine_(engine),
      slots_(std::make_unique<Slot[]>(kMaxVoices)),
      commands_(kCommandCapacity),
      retired_(kMaxVoices),
      holds_(kMaxVoices),
      lastRealtime_(engine.clock().realtimeSinceStartup()),
      active_(kMaxVoices) {
  freeSlots_.reserve(kMaxVoices);
  for (size_t i = kMaxVoices; i-- > 0;) freeSlots_.push_back(static_cast<uint32_t>(i));
}

AudioMixer::~AudioMixer() { streamer_.reset(); }

AudioMixer& AudioMixer::Get() { return Engine::Get().Service<AudioMixer>(); }

uint64_t AudioMixer::NewOwnerId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

// --- Main thread --------------------------------------------------------------------------

const AudioMixer::Live* AudioMixer::FindLive(VoiceId id) const {
  for (const Live& l : live_)
    if (l.id == id) return &l;
  return nullptr;
}

void AudioMixer::Submit(const Command& c) {
  if (deviceMode() == DeviceMode::None) {
    Apply(c);  // the main thread is the mixing side
    return;
  }
  FlushPending();
  if (!pending_.empty() || !commands_.TryPush(c)) pending_.push_back(c);
}

void AudioMixer::FlushPending() {
  size_t sent = 0;
  while (sent < pending_.size() && commands_.TryPush(pending_[sent])) ++sent;
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent));
}

std::shared_ptr<AudioStream> AudioMixer::MakeStream(uint32_t slot, int64_t startFrame, bool loop) {
  auto stream = std::make_shared<AudioStream>(holds_[slot].clip, startFrame, loop);
  if (streamer_) {
    stream->Fill();  // the first buffer finds sound; the streaming thread keeps it topped up
    streamer_->Add(stream);
  }
  slots_[slot].stream = stream.get();
  holds_[slot].stream = stream;
  holds_[slot].reported = false;
  return stream;
}

void AudioMixer::ReleaseStream(uint32_t slot) {
  Hold& h = holds_[slot];
  if (!h.stream) return;
  if (streamer_) streamer_->Remove(h.stream.get());
  h.stream.reset();
  slots_[slot].stream = nullptr;
}

AudioMixer::VoiceId AudioMixer::Start(const VoiceStart& start, const OwnerParams& params) {
  if (!start.clip) return 0;
  Reclaim();
  const VoiceId id = nextId_++;
  const AudioClip& clip = *start.clip;
  const double frames = static_cast<double>(clip.samples());
  double frame = std::clamp(start.startSeconds * clip.frequency(), 0.0, frames);
  // A clip with nothing left to play is over at once (an empty clip, or started at its end).
  if (frames <= 0 || (frame >= frames && !start.loop)) return id;
  if (start.loop && frame >= frames) frame = 0;
  if (freeSlots_.empty()) {
    if (!warnedFull_) Log::Warning("[Audio] more than " + std::to_string(kMaxVoices) + " sounds at once; '" + clip.name + "' is not played");
    warnedFull_ = true;
    return 0;
  }
  const uint32_t index = freeSlots_.back();
  freeSlots_.pop_back();
  Slot& s = slots_[index];
  s.id = id;
  s.clip = &clip;
  s.stream = nullptr;
  s.streamed = clip.isStreamed();
  s.startEngineFrame = engine_.clock().frameCount();
  // `active` and `mixId` stay the mixing side's: a late command for the slot's last voice may
  // still be read there while this thread fills the slot in.
  s.loop = start.loop;
  s.stopping = false;
  s.fresh = true;
  s.gainScale = start.gainScale;
  s.gain = 0;
  s.params = params;
  s.frame = frame;
  s.streamStart = 0;
  s.ringBase = 0;
  if (s.streamed) {
    s.streamStart = static_cast<int64_t>(frame);
    s.frame = 0;
  }
  s.seconds.store(frame / clip.frequency(), std::memory_order_relaxed);
  s.finished.store(false, std::memory_order_release);
  holds_[index] = Hold{start.clip, nullptr, true, false};
  if (s.streamed && deviceMode() != DeviceMode::None) MakeStream(index, s.streamStart, start.loop);
  live_.push_back({id, index, start.owner, params, start.loop, start.gainScale});
  Command c;
  c.kind = Command::Kind::Start;
  c.slot = index;
  c.id = id;
  Submit(c);
  return id;
}

void AudioMixer::Stop(VoiceId id) {
  const auto it = std::find_if(live_.begin(), live_.end(), [id](const Live& l) { return l.id == id; });
  if (it == live_.end()) return;
  Command c;
  c.kind = Command::Kind::Stop;
  c.slot = it->slot;
  c.id = id;
  live_.erase(it);
  Submit(c);
}

void AudioMixer::StopOwner(uint64_t owner) {
  std::vector<VoiceId> ids;
  for (const Live& l : live_)
    if (l.owner == owner) ids.push_back(l.id);
  for (VoiceId id : ids) Stop(id);
}

void AudioMixer::SetOwnerParams(uint64_t owner, const OwnerParams& params) {
  for (Live& l : live_) {
    if (l.owner != owner) continue;
    l.params = params;
    Command c;
    c.kind = Command::Kind::Params;
    c.slot = l.slot;
    c.id = l.id;
    c.params = params;
    Submit(c);
  }
}

void AudioMixer::SetLoop(VoiceId id, bool loop) {
  for (Live& l : live_) {
    if (l.id != id) continue;
    l.loop = loop;
    Command c;
    c.kind = Command::Kind::Loop;
    c.slot = l.slot;
    c.id = id;
    c.loop = loop;
    Submit(c);
  }
}

void AudioMixer::Seek(VoiceId id, double seconds) {
  const auto it = std::find_if(live_.begin(), live_.end(), [id](const Live& l) { return l.id == id; });
  if (it == live_.end() || slots_[it->slot].finished.load(std::memory_order_acquire)) return;
  const std::shared_ptr<const AudioClip> clip = holds_[it->slot].clip;
  const double frame = std::clamp(seconds * clip->frequency(), 0.0, static_cast<double>(clip->samples()));
  if (clip->isStreamed() && deviceMode() != DeviceMode::None) {
    // A stream cannot jump inside the ring another thread fills: the old voice fades out and a
    // new one, under the same id, starts decoding at the new place.
    const Live was = *it;
    Stop(id);
    const VoiceId keep = nextId_;
    nextId_ = id;
    Start({was.owner, clip, frame / clip->frequency(), was.loop, was.gainScale}, was.params);
    nextId_ = keep;
    return;
  }
  Command c;
  c.kind = Command::Kind::Seek;
  c.slot = it->slot;
  c.id = id;
  c.frame = frame;
  Submit(c);
}

AudioMixer::VoiceState AudioMixer::Query(VoiceId id) const {
  const Live* l = FindLive(id);
  if (!l) return {};
  const Slot& s = slots_[l->slot];
  if (s.finished.load(std::memory_order_acquire)) return {};
  return {true, s.seconds.load(std::memory_order_relaxed)};
}

bool AudioMixer::IsOwnerPlaying(uint64_t owner) const {
  return std::any_of(live_.begin(), live_.end(), [&](const Live& l) {
    return l.owner == owner && !l.params.paused && !slots_[l.slot].finished.load(std::memory_order_acquire);
  });
}

size_t AudioMixer::voiceCount() const {
  return static_cast<size_t>(std::count_if(live_.begin(), live_.end(), [&](const Live& l) {
    return !slots_[l.slot].finished.load(std::memory_order_acquire);
  }));
}

void AudioMixer::SetMasterVolume(float volume) { masterVolume_.store(std::max(0.0f, volume), std::memory_order_relaxed); }

void AudioMixer::Reclaim() {
  uint32_t index = 0;
  while (retired_.TryPop(index)) {
    const VoiceId id = slots_[index].id;
    std::erase_if(live_, [&](const Live& l) { return l.slot == index && l.id == id; });
    ReleaseStream(index);
    holds_[index] = Hold{};
    freeSlots_.push_back(index);
  }
}

void AudioMixer::ReportStreamFailures() {
  for (Hold& h : holds_) {
    if (!h.stream || h.reported) continue;
    if (const char* why = h.stream->failure()) {
      h.reported = true;
      const std::string& where = h.clip->path.empty() ? h.clip->name : h.clip->path;
      Log::Error("[Audio] '" + where + "' stopped playing: " + why);
    }
  }
}

void AudioMixer::SetDeviceMode(DeviceMode mode) {
  const DeviceMode old = deviceMode();
  if (old == mode) return;
  // Nobody mixes during the switch: the main thread takes what was queued for the old side.
  Command c;
  while (commands_.TryPop(c)) Apply(c);
  for (const Command& p : pending_) Apply(p);
  pending_.clear();
  if (mode != DeviceMode::Thread) streamer_.reset();
  mode_.store(mode, std::memory_order_relaxed);
  if (mode == DeviceMode::Thread && !streamer_) streamer_ = std::make_unique<AudioStreamer>();
  // Streams start over from where each voice is now, decoded by the new side (or not at all).
  for (size_t i = 0; i < activeCount_; ++i) {
    const uint32_t index = active_[i];
    Slot& s = slots_[index];
    if (!s.streamed) continue;
    const double length = static_cast<double>(s.clip->samples());
    double at = static_cast<double>(s.streamStart) + s.frame;
    if (s.loop && length > 0) at = std::fmod(at, length);
    ReleaseStream(index);
    s.streamStart = static_cast<int64_t>(at);
    s.frame = 0;
    s.ringBase = 0;
    if (mode != DeviceMode::None) MakeStream(index, s.streamStart, s.loop);
  }
  Reclaim();
}

void AudioMixer::Update() {
  const double now = engine_.clock().realtimeSinceStartup();
  const double dt = std::max(0.0, now - lastRealtime_);
  lastRealtime_ = now;
  if (deviceMode() == DeviceMode::None) AdvanceByTime(dt);
  Reclaim();
  FlushPending();
  ReportStreamFailures();
}

// --- Mixing side --------------------------------------------------------------------------

void AudioMixer::Apply(const Command& c) {
  Slot& s = slots_[c.slot];
  if (c.kind == Command::Kind::Start) {
    s.mixId = c.id;
    s.active = true;
    active_[activeCount_++] = c.slot;
    return;
  }
  if (!s.active || s.mixId != c.id) return;  // the voice already ended
  switch (c.kind) {
    case Command::Kind::Stop:
      s.stopping = true;
      // Nothing sounds without a device, and a silent voice has nothing to fade.
      if (deviceMode() == DeviceMode::None || s.gain == 0.0f) Retire(c.slot);
      break;
    case Command::Kind::Params: s.params = c.params; break;
    case Command::Kind::Loop:
      s.loop = c.loop;
      if (s.stream) s.stream->SetLoop(c.loop);
      break;
    case Command::Kind::Seek:
      if (s.streamed) {
        s.streamStart = static_cast<int64_t>(c.frame);
        s.frame = 0;
      } else {
        s.frame = c.frame;
      }
      s.seconds.store(c.frame / s.clip->frequency(), std::memory_order_relaxed);
      break;
    case Command::Kind::Start: break;
  }
}

void AudioMixer::Retire(uint32_t index) {
  Slot& s = slots_[index];
  if (!s.active) return;
  s.active = false;
  s.finished.store(true, std::memory_order_release);
  for (size_t i = 0; i < activeCount_; ++i) {
    if (active_[i] == index) {
      active_[i] = active_[--activeCount_];
      break;
    }
  }
  retired_.TryPush(index);  // never full: it has room for every slot
}

void AudioMixer::AdvanceByTime(double seconds) {
  const int64_t engineFrame = engine_.clock().frameCount();
  for (size_t i = activeCount_; i-- > 0;) {
    Slot& s = slots_[active_[i]];
    if (s.params.paused || s.startEngineFrame == engineFrame) continue;
    const double length = static_cast<double>(s.clip->samples());
    const double advance = seconds * std::max(0.0f, s.params.pitch) * s.clip->frequency();
    double at = s.streamed ? static_cast<double>(s.streamStart) + s.frame + advance : s.frame + advance;
    bool over = false;
    if (at >= length) {
      if (s.loop && length > 0)
        at = std::fmod(at, length);
      else
        over = true;
    }
    if (s.streamed) {
      s.streamStart = 0;
      s.frame = at;
    } else {
      s.frame = at;
    }
    s.seconds.store(at / s.clip->frequency(), std::memory_order_relaxed);
    if (over) Retire(active_[i]);
  }
}

void AudioMixer::Mix(float* out, int frames, int channels, int sampleRate) {
  if (!out || frames <= 0 || channels <= 0) return;
  std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
  if (sampleRate <= 0) return;
  Command c;
  while (commands_.TryPop(c)) Apply(c);
  if (deviceMode() == DeviceMode::MainThread) {
    for (size_t i = 0; i < activeCount_; ++i)
      if (AudioStream* stream = slots_[active_[i]].stream) stream->Fill();
  }
  // Backwards, so a voice that ends (and swaps the last one into its place) skips nobody.
  for (size_t i = activeCount_; i-- > 0;) {
    Slot& s = slots_[active_[i]];
    if (s.streamed)
      RenderStream(s, out, frames, channels, sampleRate);
    else
      RenderVoice(s, out, frames, channels, sampleRate);
  }
  for (size_t i = 0; i < static_cast<size_t>(frames) * static_cast<size_t>(channels); ++i) out[i] = SoftLimit(out[i]);
}

namespace {

// One buffer of one PCM voice. Returns false when the clip ran out (a one-shot's end).
template <class T>
bool RenderPcm(const T* data, int clipChannels, double clipFrames, double step, bool loop, double& frame,
               float& gain, float target, float glide, bool holdWhenSilent, float* out, int frames, int channels) {
  const auto last = static_cast<int64_t>(clipFrames) - 1;
  const size_t stride = static_cast<size_t>(clipChannels);
  const size_t right = clipChannels > 1 ? 1 : 0;
  for (int i = 0; i < frames; ++i) {
    const auto index = static_cast<int64_t>(frame);
    const auto frac = static_cast<float>(frame - static_cast<double>(index));
    const T* a = data + static_cast<size_t>(index) * stride;
    float l = static_cast<float>(a[0]) * kScale<T>;
    float r = static_cast<float>(a[right]) * kScale<T>;
    if (frac != 0.0f) {
      // The next frame: the first one again when looping, silence past a one-shot's end.
      float nl = 0, nr = 0;
      if (index < last) {
        nl = static_cast<float>(a[stride]) * kScale<T>;
        nr = static_cast<float>(a[stride + right]) * kScale<T>;
      } else if (loop) {
        nl = static_cast<float>(data[0]) * kScale<T>;
        nr = static_cast<float>(data[right]) * kScale<T>;
      }
      l += (nl - l) * frac;
      r += (nr - r) * frac;
    }
    gain = Glide(gain, target, glide);
    Put(out + static_cast<size_t>(i) * static_cast<size_t>(channels), channels, clipChannels, l, r, gain);
    frame += step;
    if (frame >= clipFrames) {
      if (!loop) return false;
      frame = std::fmod(frame, clipFrames);
    }
    if (holdWhenSilent && gain == 0.0f && target == 0.0f) break;
  }
  return true;
}

}  // namespace

bool AudioMixer::BeginBuffer(Slot& s, float& target, bool& hold) {
  target = Target(s.params, s.gainScale, masterVolume(), s.stopping);
  if (s.fresh) {
    s.gain = target;
    s.fresh = false;
  }
  hold = s.params.paused || s.stopping;
  if (hold && s.gain == 0.0f && target == 0.0f) {
    if (s.stopping) Retire(static_cast<uint32_t>(&s - slots_.get()));
    return false;  // paused: holds its place
  }
  return true;
}

void AudioMixer::RenderVoice(Slot& s, float* out, int frames, int channels, int sampleRate) {
  const AudioClip& clip = *s.clip;
  float target = 0;
  bool hold = false;
  if (!BeginBuffer(s, target, hold)) return;
  const double step = std::max(0.0f, s.params.pitch) * clip.frequency() / sampleRate;
  const float glide = 1.0f / std::max(1.0f, kRampSeconds * static_cast<float>(sampleRate));
  const double clipFrames = static_cast<double>(clip.samples());
  const bool more = clip.isFloat()
                        ? RenderPcm(clip.floatData().data(), clip.channels(), clipFrames, step, s.loop, s.frame, s.gain,
                                    target, glide, hold, out, frames, channels)
                        : RenderPcm(clip.int16Data().data(), clip.channels(), clipFrames, step, s.loop, s.frame, s.gain,
                                    target, glide, hold, out, frames, channels);
  s.seconds.store(s.frame / clip.frequency(), std::memory_order_relaxed);
  if (!more || (s.stopping && s.gain == 0.0f)) Retire(static_cast<uint32_t>(&s - slots_.get()));
}

void AudioMixer::RenderStream(Slot& s, float* out, int frames, int channels, int sampleRate) {
  const AudioClip& clip = *s.clip;
  const uint32_t index = static_cast<uint32_t>(&s - slots_.get());
  float target = 0;
  bool hold = false;
  if (!BeginBuffer(s, target, hold)) return;
  if (!s.stream) return;  // cannot happen while a device mixes; nothing to read otherwise
  SampleRing& ring = s.stream->ring();
  const bool ended = s.stream->ended();  // read before the count: an ended stream's count is final
  const size_t have = ring.ReadableFrames();
  const SampleRing::View view = ring.ReadView();
  const int clipChannels = clip.channels();
  const size_t right = clipChannels > 1 ? 1 : 0;
  const double step = std::max(0.0f, s.params.pitch) * clip.frequency() / sampleRate;
  const float glide = 1.0f / std::max(1.0f, kRampSeconds * static_cast<float>(sampleRate));
  const double length = static_cast<double>(clip.samples());
  bool over = false;
  for (int i = 0; i < frames; ++i) {
    const double rel = s.frame - static_cast<double>(s.ringBase);
    const auto at = static_cast<size_t>(rel);
    if (at + 1 >= have) {
      // The ring ran dry: the end of a stream that does not loop (or a damaged one), or the
      // decoder fell behind, in which case the voice waits where it is.
      if (ended)
        over = true;
      else
        underruns_.fetch_add(1, std::memory_order_relaxed);
      break;
    }
    const auto frac = static_cast<float>(rel - static_cast<double>(at));
    const float* a = view.Frame(at);
    const float* b = view.Frame(at + 1);
    const float l = a[0] + (b[0] - a[0]) * frac;
    const float r = a[right] + (b[right] - a[right]) * frac;
    s.gain = Glide(s.gain, target, glide);
    Put(out + static_cast<size_t>(i) * static_cast<size_t>(channels), channels, clipChannels, l, r, s.gain);
    s.frame += step;
    if (!s.loop && static_cast<double>(s.streamStart) + s.frame >= length) {
      over = true;
      break;
    }
    if (hold && s.gain == 0.0f && target == 0.0f) break;
  }
  // Let go of the frames wholly played; the current one stays for the next interpolation.
  const auto played = static_cast<int64_t>(s.frame) - s.ringBase;
  if (played > 0) {
    const auto consume = std::min(static_cast<size_t>(played), have);
    ring.Consume(consume);
    s.ringBase += static_cast<int64_t>(consume);
  }
  double pos = static_cast<double>(s.streamStart) + s.frame;
  if (s.loop && length > 0) pos = std::fmod(pos, length);
  s.seconds.store(pos / clip.frequency(), std::memory_order_relaxed);
  if (over || (s.stopping && s.gain == 0.0f)) Retire(index);
}

}  // namespace engine
