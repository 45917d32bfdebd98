#pragma once
// The background music: one audio source for the whole scene, reached through static calls on
// the manager registered last.
//
//   MusicManager::Play(nullptr, 0, true, 0.5f, 0);   // once the game data has loaded (the loader)
//   MusicManager::Pause();                           // a hint-and-drag level finished
//   MusicManager::UnPause(2);                        // a level starts: back in over 2 s
//   host->StartRoutine(MusicManager::Load(done, "play", true));   // tracks/play, swapped in
//
// A start is silent until the source is really playing and its playhead has moved past the
// start (plus `latency`); then the volume fades up to `maxVolume`. Music counts as on only while
// a music switch is attached and on: Play, Pause, UnPause, FadeIn and that final fade do nothing
// otherwise, while FadeOut, Stop and SetPitch always act. Turning the switch off fades the volume
// to 0 in 0.5 s and lets the track run on silently; turning it on fades back in 0.125 s.
//
// Every volume or pitch animation is a tween with the id "AudioSourceReal" whose target is the
// music source, so KillTarget(source) cancels them all (a delayed start is not one of them).
// Fades run on game time; the delayed start and SetPitch on real time. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/FileStatus.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Toggle.h"

namespace lumora {

class MusicManager : public engine::Component {
 public:
  using ClipChangedDelegate = std::function<void(const std::string&)>;
  using PlayDone = std::function<void(bool)>;
  using Done = std::function<void()>;
  using LoadDone = std::function<void(std::shared_ptr<engine::AudioClip>, FileStatus)>;

  // Subscribers to "the current track changed", told the new track's name.
  class ClipChangedEvent {
   public:
    int Add(ClipChangedDelegate fn);  // a token for Remove
    void Remove(int token);
    bool empty() const { return subscribers_.empty(); }
    void Raise(const std::string& clipName) const;

   private:
    std::vector<std::pair<int, ClipChangedDelegate>> subscribers_;
    int next_ = 1;
  };

  // --- Settings (scene data) ---
  engine::Ref<engine::AudioSource> audioSourceReal;  // the source on this object when not set
  std::shared_ptr<engine::AudioClip> defaultClip;    // what Load("") plays
  // The settings screen's music switch: the engine control that the persistent switch on the
  // same object restores from, and saves to, the preferences under that object's name.
  engine::Ref<engine::Toggle> musicToggle;
  float maxVolume = 0.75f;

  // --- Class-wide state ---
  static MusicManager* instance();
  static std::shared_ptr<engine::AudioClip> AudioClip();  // the current track
  // Makes `clip` current and raises OnClipChanged, unless it is the current clip or has its name.
  static void SetAudioClip(std::shared_ptr<engine::AudioClip> clip);
  static float latency();  // extra playhead advance a start must show, seconds
  static void SetLatency(float seconds);
  static ClipChangedEvent& OnClipChanged();

  // --- Read-only properties ---
  static engine::AudioSource* AudioSourceReal();  // nullptr without an instance
  static float MaxVolume();                       // 1 without an instance
  static bool IsPlaying();
  static bool IsOn();  // true without an instance or a music switch; else the switch

  // --- Operations ---
  // Starts the source's clip silently at `time` and fades it in once it really plays;
  // actionOnDone(true) then, actionOnDone(false) when it never does (within 5 s).
  static void Play(PlayDone actionOnDone = {}, float time = 0, bool loop = true, float fadeTime = 0.5f,
                   float audioSourceRealDelay = 0);
  static void WaitAudioPlay(PlayDone actionOnDone, float time, float fadeTime);
  static void Pause();
  static void UnPause(float fadeTime = 1);
  static void Stop(Done actionOnDone = {}, bool pitch = true, float fadeTime = 0);
  static void FadeIn(Done actionOnDone = {}, float volume = 1, float fadeTime = 0.125f);
  static void FadeOut(Done actionOnDone = {}, float fadeTime = 0.5f);
  static void SetPitch(float pitch, float timeAnim, Done actionOnDone = {}, std::function<void(float)> onUpdate = {});
  // Makes `clip` the current track on the source, fading the old one out first if it differs.
  static void Init(PlayDone actionOnDone, std::shared_ptr<engine::AudioClip> clip, bool autoPlay = false);
  // Waiting routines (start them on a host): load "tracks/" + fileId, or a clip by path, then Init.
  static engine::Routine Load(LoadDone actionOnDone, std::string fileId, bool autoPlay = false);
  static engine::Routine DoPlay(std::string fileName, bool autoPlay, PlayDone onDone = {});

  void Awake() override;  // registers, finds the source
  void Start() override;  // listens to the music switch

 private:
  static bool MusicOn();  // a switch is attached and on
  static void StartSource(engine::AudioSource& source, float time, bool loop);
  static engine::Routine StartWait(PlayDone actionOnDone, float time, float fadeTime);
  static engine::Tween FadeVolume(engine::AudioSource& source, float to, float seconds);

  engine::RoutineHandle startWait_;
};

}  // namespace lumora
