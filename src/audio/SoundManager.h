#pragma once
// The game's sound effects, played by clip name (the asset name without extension) from the
// resource folder `soundPath` ("Sounds"):
//
//   SoundManager::Play("Button");                 // fire and forget, on the pool
//   SoundManager::PlayBattle("xit_nuoc", true);   // tracked: never doubled, stoppable by name
//   SoundManager::StopBattle("xit_nuoc");
//   SoundManager::StopBattle();                   // every tracked sound
//
// One manager lives in the scene; the static operations reach the one registered last. The
// clip table, the pool list and the tracked-sound table are class-wide (SoundManagerState, kept
// by the running engine) and outlive a scene change; a new engine (a fresh run of the game)
// starts them empty.
//
// Fire-and-forget clips play as one-shots on the first idle pooled source, or on a temporary
// "TempAudio - <clip>" object (destroyed after the clip's length) when the whole pool is busy.
// Tracked clips each get a "TempAudio - <clip>" object of their own and are looked up in
// `soundPath` + "/GamePlay/" when not loaded yet; they are refused while the pool is busy. A
// non-looping tracked sound is forgotten after its clip's length in real time, so it can be
// started again. Everything is silent while the sound switch (`soundToggle`) is off.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/SoundObj.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Toggle.h"

namespace lumora {

class SoundManager;

// The class-wide state of SoundManager, one per run of the game (engine::ClassState).
struct SoundManagerState {
  engine::Ref<SoundManager> instance;
  std::map<std::string, std::shared_ptr<engine::AudioClip>> allSounds;
  std::vector<SoundObj> soundObjList;
  // Tracked sounds now playing, by the name the caller passed; absent until the first PlayBattle.
  std::optional<std::map<std::string, engine::Ref<engine::AudioSource>>> listSoundPlaying;
};

class SoundManager : public engine::Component {
 public:
  // --- Settings (scene data) ---
  bool loadAllSoundsAtStart = true;
  std::string soundPath = "Sounds";
  std::string soundIntro = "sfx_intro";             // played once at start; empty for none
  engine::Ref<engine::Toggle> soundToggle;          // the settings screen's sound switch, may be absent
  int soundObjTempList = 10;                        // pooled sources
  engine::Ref<engine::Transform> parrentTransform;  // parent of every audio object; own transform if unset

  // --- Class-wide state ---
  static SoundManagerState& State() { return engine::ClassState<SoundManagerState>(); }

  // "[SoundManager] " while a manager is registered, "" otherwise; prefixes the log lines.
  static std::string TAG();

  // --- Playing ---
  static void Play(const std::string& fileName);
  void UIPlay(const std::string& fileName);  // Play, as an operation of the component (for buttons)
  static void PlayBattle(const std::string& fileName, bool isLoop = false);
  static void StopBattle(const std::string& fileName);
  static void StopBattle();
  static void PlayTemp(std::shared_ptr<engine::AudioClip> clip, bool setPos = false, engine::Vector3 pos = {});

  // --- Loading ---
  static void LoadAllSounds(const std::string& path = "");  // empty: the instance's soundPath
  static void PreloadGamePlay();

  // --- Component operations ---
  void ToggleSound(bool isOn);  // the sound switch's listener
  void InitSoundObjTempList();
  void TestComboSound();  // every known clip at once, to hear them all

  void Awake() override;
  void Start() override;

 private:
  static void PlayClipAt(std::shared_ptr<engine::AudioClip> clip, bool setPos, engine::Vector3 pos);
  static bool SoundEnabled();
  // The first idle pooled source, preferring one whose own clip is `clip`; nullptr when busy.
  static engine::AudioSource* IdlePooledSource(const std::shared_ptr<engine::AudioClip>& clip);
  static std::shared_ptr<engine::AudioClip> Lookup(const std::string& fileName, const std::string& folder);
};

}  // namespace lumora
