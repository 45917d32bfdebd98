#pragma once
// The engine's mixer: the playing voices (one clip sounding on one audio source) and their
// playheads. Audio sources start, change and stop voices on the main thread; the mixing side
// renders them.
//
// Two sides, no lock between them:
//   main thread   Start / Stop / SetOwnerParams / SetLoop / Seek write a small command into a
//                 lock-free queue (BoundedQueue); Query and IsOwnerPlaying read the playhead
//                 and the finished flag each voice publishes as atomics.
//   mixing side   Mix() takes the queued commands, renders, and hands finished voices back
//                 through a second queue; the main thread then drops the clip they held, so the
//                 mixing side never frees (or allocates) anything.
// Which thread is the mixing side (exactly one at a time, so two clocks never race):
//   DeviceMode::None        nobody mixes (headless runner, tests, no sound card): Update()
//                           advances every voice by the frame's real duration x pitch, so
//                           isPlaying, time and clip lengths behave as they would on a device.
//                           Nothing is decoded.
//   DeviceMode::Thread      a sound card calls Mix() from its own thread; music is decoded
//                           ahead on the mixer's streaming thread (AudioStreamer).
//   DeviceMode::MainThread  the headless recorder calls Mix() on the main thread after each
//                           frame; music is decoded right there, so every run gives the same
//                           samples.
// Voices started during a frame first move in the next frame with no device, as a sound
// started "now" has played nothing yet at the end of the frame that asked for it.
//
// Nothing clicks: a stopped voice fades out over kRampSeconds before it ends, and pauses, mutes
// and volume changes glide at the same rate. Nothing in here reads a clock other than the
// engine's.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/BoundedQueue.h"
#include "platform/scene/Engine.h"

namespace engine {

class AudioClip;
class AudioStream;
class AudioStreamer;

class AudioMixer : public Subsystem {
 public:
  using VoiceId = uint64_t;  // 0 = none
  enum class DeviceMode { None, Thread, MainThread };

  static constexpr size_t kMaxVoices = 256;   // sounding at once; a start beyond this is refused
  static constexpr float kRampSeconds = 0.005f;  // a full-scale gain change takes this long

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
  void Stop(VoiceId id);  // fades out, then ends; reads as stopped at once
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
  // advances those voices. Sums beyond 0.75 bend softly towards full scale, never past it. On the mixing side only (see the modes above); takes no lock and
  // allocates nothing.
  void Mix(float* out, int frames, int channels, int sampleRate);
  // Main thread, while no Mix() runs (before a device starts calling, after it stopped).
  void SetDeviceMode(DeviceMode mode);
  void SetDeviceAttached(bool attached) { SetDeviceMode(attached ? DeviceMode::Thread : DeviceMode::None); }
  DeviceMode deviceMode() const { return mode_.load(std::memory_order_relaxed); }
  bool deviceAttached() const { return deviceMode() != DeviceMode::None; }
  void SetMasterVolume(float volume);
  float masterVolume() const { return masterVolume_.load(std::memory_order_relaxed); }
  // Buffers in which a music stream had no decoded frames ready (the decoder fell behind).
  uint64_t streamUnderruns() const { return underruns_.load(std::memory_order_relaxed); }

  // --- Frame loop ---
  void Update() override;

 private:
  // One voice's place; kMaxVoices of them, made once.
  struct Slot;
  struct Command {
    enum class Kind : uint8_t { Start, Stop, Params, Loop, Seek };
    Kind kind = Kind::Start;
    uint32_t slot = 0;
    VoiceId id = 0;
    OwnerParams params;
    bool loop = false;
    double frame = 0;
  };
  // The main thread's record of a voice it considers alive.
  struct Live {
    VoiceId id = 0;
    uint32_t slot = 0;
    uint64_t owner = 0;
    OwnerParams params;
    bool loop = false;
    float gainScale = 1;
  };
  // What the main thread keeps alive for a slot until the mixing side hands it back.
  struct Hold {
    std::shared_ptr<const AudioClip> clip;
    std::shared_ptr<AudioStream> stream;
    bool busy = false;
    bool reported = false;  // the stream's failure was logged
  };

  // Main thread.
  void Submit(const Command& c);
  void FlushPending();
  void Reclaim();  // takes back the slots the mixing side finished with
  void ReportStreamFailures();
  std::shared_ptr<AudioStream> MakeStream(uint32_t slot, int64_t startFrame, bool loop);
  void ReleaseStream(uint32_t slot);
  const Live* FindLive(VoiceId id) const;
  // Mixing side.
  void Apply(const Command& c);
  void Retire(uint32_t slot);
  void AdvanceByTime(double seconds);  // DeviceMode::None
  // The gain a voice glides to in this buffer and whether it holds when silent (paused or
  // stopping); false when there is nothing to render (a silent stopped voice is retired).
  bool BeginBuffer(Slot& s, float& target, bool& hold);
  void RenderVoice(Slot& s, float* out, int frames, int channels, int sampleRate);
  void RenderStream(Slot& s, float* out, int frames, int channels, int sampleRate);

  Engine& engine_;
  std::unique_ptr<Slot[]> slots_;
  BoundedQueue<Command> commands_;
  BoundedQueue<uint32_t> retired_;
  std::atomic<DeviceMode> mode_{DeviceMode::None};
  std::atomic<float> masterVolume_{1};
  std::atomic<uint64_t> underruns_{0};

  // Main thread only.
  std::vector<Live> live_;
  std::vector<Hold> holds_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Command> pending_;  // commands that found the queue full, sent in order later
  std::unique_ptr<AudioStreamer> streamer_;
  VoiceId nextId_ = 1;
  double lastRealtime_ = 0;
  bool warnedFull_ = false;

  // Mixing side only.
  std::vector<uint32_t> active_;  // sized kMaxVoices once; activeCount_ of them in use
  size_t activeCount_ = 0;
};

}  // namespace engine
