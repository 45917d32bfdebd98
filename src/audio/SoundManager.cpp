/*
 * Turns clip names into sound along two paths that share the class-wide state. Both check the
 * sound switch and resolve the name through Lookup, which fills the clip table on a miss. Play
 * hands the clip to PlayTemp, which takes an idle pooled source or falls back to a temporary
 * object; PlayBattle gives the sound its own object and records it by name, so StopBattle or a
 * timed routine can remove it. Awake has to register the manager first, since Play and PlayBattle
 * return without one.
 */
#include "audio/SoundManager.h"

#include "audio/MusicManager.h"
#include "platform/log/Log.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Resources.h"

namespace lumora {
namespace {

// Forgets a finished non-looping tracked sound. Only the entry this sound made is removed: if
// the name was stopped and started again meanwhile, the newer sound stays tracked.
engine::Routine ForgetTrackedSound(std::string fileName, engine::Ref<engine::AudioSource> source, double seconds) {
  co_await engine::WaitRealtime(seconds);
  // The table is fetched after the wait, because it may have changed in the meantime.
  auto& playing = SoundManager::State().listSoundPlaying;
  if (!playing) co_return;
  const auto it = playing->find(fileName);
  // For a 2 s clip started at 0 s, stopped at 1 s and restarted at 1.5 s, this runs at 2 s, finds
  // the second source under the name and leaves it.
  if (it != playing->end() && it->second.get() == source.get()) playing->erase(it);
}

// Reads the clip's name, so the clip must not be null; both callers check that first. With no
// manager the parent is null.
engine::GameObject* MakeTempAudio(const std::shared_ptr<engine::AudioClip>& clip) {
  SoundManager* self = SoundManager::State().instance.get();
  engine::Transform* parent = self ? self->parrentTransform.get() : nullptr;
  return engine::GameObject::Create("TempAudio - " + clip->name, parent);
}

}  // namespace

std::string SoundManager::TAG() {
  SoundManager* self = State().instance.get();
  return self ? "[" + self->TypeName() + "] " : std::string();
}

bool SoundManager::SoundEnabled() {
  SoundManager* self = State().instance.get();
  engine::Toggle* toggle = self ? self->soundToggle.get() : nullptr;
  // A missing manager or toggle counts as on, so callers that need a manager test for it
  // themselves.
  return !toggle || toggle->isOn();
}

// --- Lifecycle ----------------------------------------------------------------------------

void SoundManager::Awake() {
  State().instance = this;
  // Has to be settled before Start, which creates the pool under this parent.
  if (!parrentTransform) parrentTransform = transform();
}

void SoundManager::Start() {
  // The pool comes first so that the intro below can find an idle source instead of needing a
  // temporary object.
  InitSoundObjTempList();
  if (loadAllSoundsAtStart) LoadAllSounds();
  if (engine::Toggle* toggle = soundToggle.get()) {
    // The listener holds a Ref and resolves it on each call, so it does nothing once the manager
    // is gone.
    engine::Ref<SoundManager> self(this);
    toggle->AddListener([self](bool isOn) {
      if (SoundManager* live = self.get()) live->ToggleSound(isOn);
    });
  } else {
    engine::Log::Warning(TAG() + " soundToggle NULL");
  }
  // Unlike other sounds, the intro also needs the music to be on.
  if (!soundIntro.empty() && SoundEnabled() && MusicManager::IsOn()) Play(soundIntro);
}

void SoundManager::InitSoundObjTempList() {
  // A count of zero or less adds no sources.
  for (int i = 0; i < soundObjTempList; ++i) State().soundObjList.emplace_back("SoundObj", parrentTransform.get());
}

// --- Loading ------------------------------------------------------------------------------

void SoundManager::LoadAllSounds(const std::string& path) {
  std::string folder = path;
  if (SoundManager* self = State().instance.get(); folder.empty() && self) folder = self->soundPath;
  auto clips = engine::Resources::LoadAll<engine::AudioClip>(folder);
  if (!clips) {
    engine::Log::Error("[LoadAllSounds] " + folder + " is not correct!?");
    return;
  }
  for (const auto& clip : *clips)
    if (clip) State().allSounds.try_emplace(clip->name, clip);  // the first clip of a name wins
}

void SoundManager::PreloadGamePlay() {
  SoundManager* self = State().instance.get();
  // The fallback root lets this run before a manager is registered.
  const std::string root = self ? self->soundPath : std::string("Sounds");
  auto clips = engine::Resources::LoadAll<engine::AudioClip>(root + "/GamePlay/");
  if (!clips) return;
  // Names already in the table keep their clip, so preloading only adds missing ones.
  for (const auto& clip : *clips)
    if (clip) State().allSounds.try_emplace(clip->name, clip);
}

// The folder matters only on a miss and must end in a slash: "Sounds/" and "Button" load
// "Sounds/Button". A failed load is not stored, so the next call tries again.
std::shared_ptr<engine::AudioClip> SoundManager::Lookup(const std::string& fileName, const std::string& folder) {
  if (auto it = State().allSounds.find(fileName); it != State().allSounds.end()) return it->second;
  auto clip = engine::Resources::Load<engine::AudioClip>(folder + fileName);
  if (clip) State().allSounds.emplace(fileName, clip);
  return clip;
}

// --- Fire and forget ----------------------------------------------------------------------

void SoundManager::Play(const std::string& fileName) {
  SoundManager* self = State().instance.get();
  // Checked before Lookup, so a silenced call loads nothing.
  if (!self || fileName.empty() || !SoundEnabled()) return;
  auto clip = Lookup(fileName, self->soundPath + "/");
  if (!clip) {
    engine::Log::Warning(TAG() + " There is no sound file with the name [" + fileName +
                         "] in any of the Resources folders.\n Check that the spelling of the fileName (without the "
                         "extension) is correct or if the file exists in under a Resources folder");
    return;
  }
  PlayTemp(clip, false, {});
}

void SoundManager::UIPlay(const std::string& fileName) { Play(fileName); }

engine::AudioSource* SoundManager::IdlePooledSource(const std::shared_ptr<engine::AudioClip>& clip) {
  for (const SoundObj& obj : State().soundObjList)
    if (engine::AudioSource* s = obj.aSource.get(); s && s->clip() == clip && !s->isPlaying()) return s;
  // No idle source owns this clip, so any idle one will do.
  for (const SoundObj& obj : State().soundObjList)
    if (engine::AudioSource* s = obj.aSource.get(); s && !s->isPlaying()) return s;
  return nullptr;
}

void SoundManager::PlayTemp(std::shared_ptr<engine::AudioClip> clip, bool setPos, engine::Vector3 pos) {
  if (!clip) return;
  engine::AudioSource* source = IdlePooledSource(clip);
  if (!source) {
    PlayClipAt(std::move(clip), setPos, pos);
    return;
  }
  if (setPos) source->gameObject()->transform().SetPosition(pos);
  source->PlayOneShot(std::move(clip));
}

void SoundManager::PlayClipAt(std::shared_ptr<engine::AudioClip> clip, bool setPos, engine::Vector3 pos) {
  engine::GameObject* object = MakeTempAudio(clip);
  if (setPos) object->transform().SetPosition(pos);
  auto* source = object->AddComponent<engine::AudioSource>();
  // Read before the move below, which leaves `clip` null.
  const float length = clip->length();
  source->PlayOneShot(std::move(clip));
  engine::GameObject::Destroy(object, length);
}

void SoundManager::TestComboSound() {
  // Names are copied first so that no iteration over the table is under way while Play uses it
  // through Lookup.
  std::vector<std::string> names;
  for (const auto& [name, clip] : State().allSounds) names.push_back(name);
  for (const auto& name : names) Play(name);
}

// --- Tracked sounds -----------------------------------------------------------------------

void SoundManager::PlayBattle(const std::string& fileName, bool isLoop) {
  // Created ahead of the checks because the code below dereferences it.
  if (!State().listSoundPlaying) State().listSoundPlaying.emplace();
  SoundManager* self = State().instance.get();
  if (!self || fileName.empty() || !SoundEnabled()) return;
  auto clip = Lookup(fileName, self->soundPath + "/GamePlay/");
  // A name already tracked is refused, even if `isLoop` differs this time.
  if (!clip || State().listSoundPlaying->contains(fileName)) return;
  // The pooled source is not used: a busy pool only holds tracked sounds back.
  if (!IdlePooledSource(clip)) return;

  engine::GameObject* object = MakeTempAudio(clip);
  auto* source = object->AddComponent<engine::AudioSource>();
  source->SetClip(clip);
  source->SetLoop(isLoop);
  source->Play();
  (*State().listSoundPlaying)[fileName] = source;
  // A looping sound gets no timer and stays tracked until StopBattle.
  if (!isLoop) {
    const float length = clip->length();
    engine::GameObject::Destroy(object, length);
    // Runs for the same length as the delayed destroy. Without it the name would stay in the table
    // and block the next PlayBattle of it.
    engine::Engine::Get().routines().Start(nullptr, ForgetTrackedSound(fileName, source, length));
  }
}

void SoundManager::StopBattle(const std::string& fileName) {
  if (!State().listSoundPlaying) return;
  const auto it = State().listSoundPlaying->find(fileName);
  if (it == State().listSoundPlaying->end()) return;
  // The source may already be gone; the entry is erased either way.
  if (engine::AudioSource* source = it->second.get()) {
    source->Stop();
    engine::GameObject::Destroy(source->gameObject());
  }
  State().listSoundPlaying->erase(it);
}

void SoundManager::StopBattle() {
  if (!State().listSoundPlaying) return;
  for (auto& [name, ref] : *State().listSoundPlaying) {
    if (engine::AudioSource* source = ref.get()) {
      source->Stop();
      engine::GameObject::Destroy(source->gameObject());
    }
  }
  // Cleared after the loop, since erasing entries inside it would invalidate the iteration.
  State().listSoundPlaying->clear();
}

void SoundManager::ToggleSound(bool isOn) {
  // Switching on gives an audible click; switching off stops tracked sounds, while one-shots
  // already started are not stopped here.
  if (isOn)
    Play("sfx_click");
  else
    StopBattle();
}

}  // namespace lumora
