/*
 * Drives one audio source as the game's music, through static calls that look up the current
 * manager in class-wide state. A track arrives through Load or DoPlay, which hand the clip to
 * Init; Init lets Stop fade out a different old track, makes the new clip current and, if asked,
 * calls Play. Play starts the source at zero volume and leaves it to the StartWait routine to
 * watch the playhead, report the result and begin the fade up. Much of this finishes after the
 * call has returned, so follow-up steps belong in the callbacks.
 */
#include "audio/MusicManager.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/scene/ClassState.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Resources.h"
#include "platform/tween/Tweens.h"

namespace lumora {

namespace {

constexpr const char* kTweenId = "AudioSourceReal";
// In seconds. StartWait applies it to each of its two phases, so a failed start can take about 10
// s to be reported.
constexpr float kStartTimeout = 5;

// Kept outside the component, so a manager that registers later works with the same current clip,
// latency and subscribers.
struct MusicManagerState {
  engine::Ref<MusicManager> instance;
  std::shared_ptr<engine::AudioClip> audioClip;
  float latency = 0;
  MusicManager::ClipChangedEvent onClipChanged;
};

MusicManagerState& S() { return engine::ClassState<MusicManagerState>(); }

// Callbacks default to empty, and calling an empty std::function throws, so they are run through
// these helpers.
void Call(const MusicManager::PlayDone& fn, bool ok) {
  if (fn) fn(ok);
}
void Call(const MusicManager::Done& fn) {
  if (fn) fn();
}

// Every status other than Success and NotFound becomes Fail.
FileStatus ToFileStatus(engine::LoadStatus status) {
  switch (status) {
    case engine::LoadStatus::Success: return FileStatus::Success;
    case engine::LoadStatus::NotFound: return FileStatus::NotFound;
    default: return FileStatus::Fail;
  }
}

}  // namespace

// --- The clip-changed event ---------------------------------------------------------------

int MusicManager::ClipChangedEvent::Add(ClipChangedDelegate fn) {
  // Tokens start at 1, so 0 means that nothing was subscribed, and Remove(0) matches nobody.
  if (!fn) return 0;
  subscribers_.emplace_back(next_, std::move(fn));
  return next_++;
}

void MusicManager::ClipChangedEvent::Remove(int token) {
  std::erase_if(subscribers_, [token](const auto& s) { return s.first == token; });
}

// Works on the list as it was at the start: a subscriber removed during the round is still told
// this time, and one added meanwhile waits for the next.
void MusicManager::ClipChangedEvent::Raise(const std::string& clipName) const {
  const auto copy = subscribers_;  // a subscriber may unsubscribe while told
  for (const auto& [token, fn] : copy) fn(clipName);
}

// --- Class-wide state and properties ------------------------------------------------------

MusicManager* MusicManager::instance() { return S().instance.get(); }

std::shared_ptr<engine::AudioClip> MusicManager::AudioClip() { return S().audioClip; }

void MusicManager::SetAudioClip(std::shared_ptr<engine::AudioClip> clip) {
  MusicManagerState& s = S();
  // Names are compared as well as pointers, because one track can be loaded as two objects; the
  // earlier object then stays current and nobody is told. A null clip passes this test, clears the
  // current track and is announced with an empty name.
  if (s.audioClip && clip && (s.audioClip == clip || s.audioClip->name == clip->name)) return;
  s.audioClip = std::move(clip);
  if (!s.onClipChanged.empty()) s.onClipChanged.Raise(s.audioClip ? s.audioClip->name : std::string());
}

float MusicManager::latency() { return S().latency; }
void MusicManager::SetLatency(float seconds) { S().latency = seconds; }
MusicManager::ClipChangedEvent& MusicManager::OnClipChanged() { return S().onClipChanged; }

engine::AudioSource* MusicManager::AudioSourceReal() {
  MusicManager* self = instance();
  return self ? self->audioSourceReal.get() : nullptr;
}

float MusicManager::MaxVolume() {
  MusicManager* self = instance();
  return self ? self->maxVolume : 1.0f;
}

bool MusicManager::IsPlaying() {
  engine::AudioSource* source = AudioSourceReal();
  return source && source->isPlaying();
}

bool MusicManager::IsOn() {
  MusicManager* self = instance();
  if (!self || !self->musicToggle) return true;
  return self->musicToggle->isOn();
}

// Stricter than IsOn: without a manager or a switch, IsOn says true and this says false. The
// playback calls ask this one.
bool MusicManager::MusicOn() {
  MusicManager* self = instance();
  engine::Toggle* toggle = self ? self->musicToggle.get() : nullptr;
  return toggle && toggle->isOn();
}

// --- Lifecycle ----------------------------------------------------------------------------

void MusicManager::Awake() {
  S().instance = this;
  if (!audioSourceReal) audioSourceReal = gameObject()->GetComponent<engine::AudioSource>();
}

void MusicManager::Start() {
  // The switch is read once here, so one assigned later is not listened to. The listener captures
  // nothing and uses the static calls, so it acts on whichever manager is current when the switch
  // changes.
  engine::Toggle* toggle = musicToggle.get();
  if (!toggle) return;
  // Only the volume follows the switch: the track keeps its place while muted.
  toggle->AddListener([](bool on) {
    if (on)
      FadeIn({}, MaxVolume(), 0.125f);
    else
      FadeOut({}, 0.5f);
  });
}

// --- Starting -----------------------------------------------------------------------------

engine::Tween MusicManager::FadeVolume(engine::AudioSource& source, float to, float seconds) {
  // The source's address is also the tween's target, which is how KillTarget(source) finds the
  // fade again.
  engine::AudioSource* s = &source;
  return engine::Tweens::To<float>(
             s, [s] { return s->volume(); }, [s](const float& v) { s->SetVolume(v); }, to, seconds)
      .SetId(kTweenId);
}

// Resets everything an earlier track may have left behind, such as a pitch changed by SetPitch.
// The volume goes to 0 before Play so that nothing is heard until StartWait fades it in.
void MusicManager::StartSource(engine::AudioSource& source, float time, bool loop) {
  source.SetTime(time);
  source.SetLoop(loop);
  source.SetVolume(0);
  source.SetPitch(1);
  source.Play();
}

void MusicManager::Play(PlayDone actionOnDone, float time, bool loop, float fadeTime, float audioSourceRealDelay) {
  engine::AudioSource* source = AudioSourceReal();
  if (!source) return;
  // A fade still running would go on writing the volume that StartSource sets to 0. This happens
  // even if the switch then keeps the track from starting.
  engine::Tweens::KillTarget(source);
  if (audioSourceRealDelay > 0) {
    // The delayed start plays whatever the switch says by then: it does not ask.
    const engine::Ref<engine::AudioSource> later(source);
    engine::Tweens::DelayedCall(audioSourceRealDelay, [later, actionOnDone, time, loop, fadeTime] {
      // The source may have gone during the delay, so it is looked up again, and the start is
      // dropped if nothing is there.
      engine::AudioSource* live = later.get();
      if (!live) return;
      StartSource(*live, time, loop);
      WaitAudioPlay(actionOnDone, time, fadeTime);
    }).SetId(kTweenId);
    return;
  }
  if (!MusicOn()) return;
  if (!source->clip()) {
    // No track to start (a missing file was reported when it failed to load): say no at once
    // rather than after a 5 s wait with a second message.
    Call(actionOnDone, false);
    return;
  }
  StartSource(*source, time, loop);
  WaitAudioPlay(std::move(actionOnDone), time, fadeTime);
}

void MusicManager::WaitAudioPlay(PlayDone actionOnDone, float time, float fadeTime) {
  MusicManager* self = instance();
  if (!self) return;
  if (self->startWait_) self->StopRoutine(self->startWait_);  // its callback is never called
  // The handle is kept so that the next start can stop this wait. Two waits side by side would
  // both report and both fade the same source.
  self->startWait_ = self->StartRoutine(StartWait(std::move(actionOnDone), time, fadeTime));
}

engine::Routine MusicManager::StartWait(PlayDone actionOnDone, float time, float fadeTime) {
  // Two phases, each with its own time limit: first the source must report that it is playing,
  // then its playhead must pass time + latency. With time 10 and latency 0.2, the second phase
  // ends once the playhead reads more than 10.2.
  const engine::Clock& clock = engine::Engine::Get().clock();
  double start = clock.time();
  while (!IsPlaying()) {
    if (clock.time() - start > kStartTimeout) {
      engine::Log::Info("Play Music failed!");
      Call(actionOnDone, false);
      co_return;
    }
    co_await engine::WaitFrame();
  }
  start = clock.time();
  while (true) {
    // Fetched anew on each pass, because the manager or its source can change between frames. A
    // missing source simply counts as not there yet until the limit runs out.
    engine::AudioSource* source = AudioSourceReal();
    if (source && source->time() > time + latency()) break;
    if (clock.time() - start > kStartTimeout) {
      engine::Log::Info("Play Music -> wait latency failed!");
      Call(actionOnDone, false);
      co_return;
    }
    co_await engine::WaitFrame();
  }
  // The callback comes before the fade and may itself change the source or the switch, so both are
  // asked again afterwards. With the switch off by now, the start still counts as a success but
  // stays silent.
  Call(actionOnDone, true);
  if (engine::AudioSource* source = AudioSourceReal(); source && MusicOn()) FadeVolume(*source, MaxVolume(), fadeTime);
}

// --- Pausing, stopping, fading ------------------------------------------------------------

void MusicManager::Pause() {
  if (!MusicOn()) return;
  if (engine::AudioSource* source = AudioSourceReal()) source->Pause();
}

void MusicManager::UnPause(float fadeTime) {
  if (!MusicOn()) return;
  engine::AudioSource* source = AudioSourceReal();
  if (!source) return;
  if (fadeTime > 0) {
    // Silenced before UnPause below, or the track would come back for a moment at its old level.
    source->SetVolume(0);
    FadeVolume(*source, MaxVolume(), fadeTime);
  } else {
    source->SetVolume(MaxVolume());
  }
  source->UnPause();
}

void MusicManager::Stop(Done actionOnDone, bool pitch, float fadeTime) {
  engine::AudioSource* source = AudioSourceReal();
  // No fade time or nothing audible, for instance a track muted by the switch: stop at once and
  // call back within this call, so that callers such as Init are not held up.
  if (!source || fadeTime <= 0 || source->volume() <= 0) {
    if (source) source->Stop();
    Call(actionOnDone);
    return;
  }
  if (!source->isPlaying()) {
    Call(actionOnDone);
    return;
  }
  // The track slows down with the fade when `pitch` is set: the pitch follows the volume.
  engine::AudioSource* s = source;
  FadeVolume(*source, 0, fadeTime)
      .OnUpdate([s, pitch] {
        if (pitch) s->SetPitch(s->volume());
      })
      .OnComplete([s, actionOnDone] {
        // Pitch and volume are put back for the next use of the source. The callback comes last,
        // so it finds the source stopped and can start another track, as Init does.
        s->SetPitch(1);
        s->SetVolume(MaxVolume());
        s->Stop();
        Call(actionOnDone);
      });
}

void MusicManager::FadeIn(Done actionOnDone, float volume, float fadeTime) {
  engine::AudioSource* source = AudioSourceReal();
  if (!source) return;
  // Comes before the switch test, so a running fade ends even when the music is off.
  engine::Tweens::KillTarget(source);
  if (!MusicOn()) return;
  FadeVolume(*source, volume, fadeTime).OnComplete([actionOnDone] { Call(actionOnDone); });
}

void MusicManager::FadeOut(Done actionOnDone, float fadeTime) {
  engine::AudioSource* source = AudioSourceReal();
  if (!source) return;
  // Ends a fade-in under way, so that two tweens do not pull the volume in opposite directions.
  // The switch is not asked, since the listener in Start calls this just when it has gone off.
  engine::Tweens::KillTarget(source);
  FadeVolume(*source, 0, fadeTime).OnComplete([actionOnDone] { Call(actionOnDone); });
}

void MusicManager::SetPitch(float pitch, float timeAnim, Done actionOnDone, std::function<void(float)> onUpdate) {
  engine::AudioSource* source = AudioSourceReal();
  if (!source) return;
  if (timeAnim <= 0) {
    source->SetPitch(pitch);
    return;
  }
  // Volume fades share this target, so they are cancelled as well and the volume stays where it
  // had got to.
  engine::Tweens::KillTarget(source);
  engine::AudioSource* s = source;
  engine::Tweens::To<float>(
      s, [s] { return s->pitch(); }, [s](const float& v) { s->SetPitch(v); }, pitch, timeAnim)
      .SetId(kTweenId)
      .SetUpdate(engine::TimeMode::Unscaled)
      .OnUpdate([s, onUpdate] {
        // The value passed on is the source's volume, not the pitch being animated.
        if (onUpdate && MusicOn()) onUpdate(s->volume());
      })
      .OnComplete([actionOnDone] { Call(actionOnDone); });
}

// --- Tracks -------------------------------------------------------------------------------

void MusicManager::Init(PlayDone actionOnDone, std::shared_ptr<engine::AudioClip> clip, bool autoPlay) {
  engine::AudioSource* source = AudioSourceReal();
  if (!clip || !source) {
    Call(actionOnDone, false);
    return;
  }
  const auto current = AudioClip();
  // The swap itself, run either at once or after the old track has faded out. Because of the
  // second case it holds copies of its values and looks the source up again.
  auto becomeCurrent = [clip, actionOnDone, autoPlay] {
    SetAudioClip(clip);
    if (engine::AudioSource* live = AudioSourceReal()) live->SetClip(clip);
    if (autoPlay)
      Play(actionOnDone, 0, true, 0.5f, 0);
    else
      Call(actionOnDone, true);
  };
  if (!current) {
    becomeCurrent();
    return;
  }
  if (current->name != clip->name) {
    // Stop may call back inside this call or after 0.25 s, so the swap belongs in the callback and
    // not after this statement.
    Stop(
        [current, becomeCurrent] {
          // The old track's compressed data goes once nothing holds it any more.
          engine::Resources::UnloadUnused();
          if (!current->path.empty()) engine::Resources::Unload<engine::AudioClip>(current->path);
          becomeCurrent();
        },
        false, 0.25f);
    return;
  }
  // The name is the same, so the current clip object stays and the one passed in is not used. A
  // track already playing is not restarted and counts as a success.
  if (autoPlay && !source->isPlaying())
    Play(actionOnDone, 0, true, 0.5f, 0);
  else
    Call(actionOnDone, true);
}

// The parameters are taken by value because the routine still uses them after its first wait, when
// a caller's own strings may be gone.
engine::Routine MusicManager::Load(LoadDone actionOnDone, std::string fileId, bool autoPlay) {
  // An empty id selects the scene's default clip, which is played whatever `autoPlay` says.
  if (fileId.empty()) {
    MusicManager* self = instance();
    Init({}, self ? self->defaultClip : nullptr, true);
    co_return;
  }
  // The track is already current, so nothing is loaded. With `autoPlay` it goes to Play from time
  // 0, and success is reported without waiting for the sound to start.
  if (const auto current = AudioClip(); current && current->name == fileId) {
    if (autoPlay) Play({}, 0, true, 0.5f, 0);
    if (actionOnDone) actionOnDone(current, FileStatus::Success);
    co_return;
  }
  auto load = engine::Resources::LoadAsync<engine::AudioClip>("tracks/" + fileId);
  co_await load.Wait();
  const FileStatus status = ToFileStatus(load.status());
  std::shared_ptr<engine::AudioClip> clip = load.result();
  if (clip && status == FileStatus::Success) {
    // The name becomes the bare id, "play" for "tracks/play", because the test above compares it
    // with fileId. It must be set before Init, which compares names too and announces this one.
    clip->name = fileId;
    Init(
        [actionOnDone, clip, status](bool ok) {
          // The status describes the load alone: if the clip loads but does not start, the
          // callback gets a null clip together with Success.
          if (actionOnDone) actionOnDone(ok ? clip : nullptr, status);
        },
        clip, autoPlay);
    co_return;
  }
  if (actionOnDone) actionOnDone(nullptr, status);
}

engine::Routine MusicManager::DoPlay(std::string fileName, bool autoPlay, PlayDone onDone) {
  auto load = engine::Resources::LoadAsync<engine::AudioClip>(fileName);
  co_await load.Wait();
  // Unlike Load, this takes the path as given, without adding "tracks/", and leaves the clip's
  // name alone.
  if (std::shared_ptr<engine::AudioClip> clip = load.result()) Init(std::move(onDone), std::move(clip), autoPlay);
}

}  // namespace lumora
