// The sound-effect player: the pool and the temporary players, tracked sounds that never
// stack, the sound switch, where clips are looked up, and the game's own clips.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/WavDecoder.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Toggle.h"
#include "support/EngineFixture.h"

using namespace lumora;
using engine::GameObject;
using engine::LogLevel;

namespace {

// Runs the sound-effect player on small clips written to a temporary folder, whose known lengths
// decide when a sound must still be there and when it must be gone. The fixture writes the clips
// and restarts the engine on that folder; MakeManager then wakes a manager, whose pool, clip table
// and tracked sounds sit in the shared State. Tests call the static methods and read the outcome
// from State, from the names of scene objects and from the log. The last test leaves the fixture
// aside and loads the game's real clips.
void WriteClip(const std::filesystem::path& file, double seconds) {
  std::filesystem::create_directories(file.parent_path());
  constexpr int kRate = 8000;
  // One channel, so the sample count is seconds times rate: 0.2 s gives 1600 samples.
  std::vector<int16_t> pcm(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000 * std::sin(0.3 * static_cast<double>(i)));
  // A failed ASSERT leaves only this function; the fixture's constructor would carry on with the
  // next clip.
  ASSERT_TRUE(engine::WavDecoder::Write(file, pcm, 1, kRate));
}

// An engine whose resource folders hold a few clips of known lengths.
class SoundManagerTest : public testing_support::EngineTest {
 protected:
  SoundManagerTest() {
    const auto s = assets_.path() / "Sounds";
    WriteClip(s / "Button.wav", 0.2);
    WriteClip(s / "sfx_click.wav", 0.1);
    WriteClip(s / "sfx_intro.wav", 0.3);
    WriteClip(s / "Both.wav", 0.2);
    // The two clips named dup differ in length, 0.1 s against 0.3 s, so the length tells which one
    // was loaded.
    WriteClip(s / "A" / "dup.wav", 0.1);
    WriteClip(s / "B" / "dup.wav", 0.3);
    WriteClip(s / "GamePlay" / "choc_mun.wav", 0.5);
    WriteClip(s / "GamePlay" / "xit_nuoc.wav", 0.5);
    engine::EngineConfig config;
    config.assetsDir = assets_.path();
    config.dataDir = data_.path();
    // Destroys the base fixture's engine first; assigning alone would construct the new one while
    // the old one was still alive.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(config);
  }

  // A manager set up by `configure` before it wakes, started by one frame.
  SoundManager* MakeManager(const std::function<void(SoundManager&)>& configure = {}) {
    GameObject* object = GameObject::Create("SoundManager");
    object->SetActive(false);
    auto* manager = object->AddComponent<SoundManager>();
    // An intro would take a pooled source and upset the counts of busy ones, so only tests that
    // ask for it get one.
    manager->soundIntro = "";
    // The default argument is an empty function, which must not be called.
    if (configure) configure(*manager);
    object->SetActive(true);
    Frames(1);
    return manager;
  }
  engine::Toggle* MakeToggle(bool on) {
    auto* toggle = GameObject::Create("SoundToggle")->AddComponent<engine::Toggle>();
    toggle->SetIsOnWithoutNotify(on);
    return toggle;
  }
  static int CountNamed(const std::string& name) {
    int n = 0;
    // Looks at root objects and their direct children only; anything nested deeper is not counted.
    for (GameObject* root : engine::Engine::Get().scene().roots()) {
      if (root->name() == name) ++n;
      for (engine::Transform* child : root->transform().children())
        if (child->gameObject()->name() == name) ++n;
    }
    return n;
  }
  static bool Tracked(const std::string& name) {
    // The table is optional and holds no value on a fresh engine, so it is tested before the
    // lookup.
    return SoundManager::State().listSoundPlaying && SoundManager::State().listSoundPlaying->contains(name);
  }
  static int BusyPoolSources() {
    int n = 0;
    // Counts pooled sources only; a sound on a temporary object does not show up here.
    for (const SoundObj& obj : SoundManager::State().soundObjList)
      if (obj.aSource && obj.aSource->isPlaying()) ++n;
    return n;
  }

  testing_support::TempDir assets_;
};

}  // namespace

TEST_F(SoundManagerTest, StartBuildsThePoolLoadsEveryClipAndPlaysTheIntro) {
  SoundManager* manager = MakeManager([](SoundManager& m) { m.soundIntro = "sfx_intro"; });
  EXPECT_EQ(SoundManager::State().instance.get(), manager);
  ASSERT_EQ(SoundManager::State().soundObjList.size(), 10u);
  // The pooled objects hang below the manager, one child for each of the ten entries.
  EXPECT_EQ(manager->transform()->childCount(), 10);
  EXPECT_EQ(SoundManager::State().soundObjList[0].gameObject->name(), "SoundObj");
  // Subfolders included; of two clips called "dup" the first the folder lists (A/) wins.
  for (const char* name : {"Button", "sfx_click", "sfx_intro", "Both", "dup", "choc_mun", "xit_nuoc"})
    EXPECT_TRUE(SoundManager::State().allSounds.contains(name)) << name;
  EXPECT_NEAR(SoundManager::State().allSounds.at("dup")->length(), 0.1f, 1e-3);
  EXPECT_EQ(BusyPoolSources(), 1);  // the intro
  // A missing switch is only warned about: the intro above plays all the same.
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "[SoundManager]  soundToggle NULL"));
}

TEST_F(SoundManagerTest, IntroStaysQuietWhileSoundIsOff) {
  engine::Toggle* toggle = MakeToggle(false);
  MakeManager([&](SoundManager& m) {
    m.soundIntro = "sfx_intro";
    m.soundToggle = toggle;
  });
  // The clip is loaded and named as in the test above, so the switch alone keeps the pool idle.
  EXPECT_EQ(BusyPoolSources(), 0);
  EXPECT_FALSE(log_.Contains(LogLevel::Warning, "soundToggle NULL"));
}

TEST_F(SoundManagerTest, EffectsUseIdlePooledSourcesThenATemporaryObjectThatGoesAfterTheClip) {
  // A pool of two is small enough to be filled by two calls.
  MakeManager([](SoundManager& m) { m.soundObjTempList = 2; });
  SoundManager::Play("Button");
  SoundManager::Play("Button");
  EXPECT_EQ(BusyPoolSources(), 2);
  EXPECT_EQ(CountNamed("TempAudio - Button"), 0);

  SoundManager::Play("Button");  // every pooled source is busy
  EXPECT_EQ(CountNamed("TempAudio - Button"), 1);
  // Refused because both pooled sources are busy, although a tracked sound plays on an object of
  // its own.
  SoundManager::PlayBattle("choc_mun");  // tracked sounds wait for a free pool
  EXPECT_FALSE(Tracked("choc_mun"));
  EXPECT_EQ(CountNamed("TempAudio - choc_mun"), 0);

  // The clip lasts 0.2 s: its object is still there at 0.15 s and gone by 0.25 s.
  Seconds(0.15);
  EXPECT_EQ(CountNamed("TempAudio - Button"), 1);
  Seconds(0.1);
  EXPECT_EQ(CountNamed("TempAudio - Button"), 0);
  EXPECT_EQ(BusyPoolSources(), 0);
  // The same call is accepted now that the pool is idle again.
  SoundManager::PlayBattle("choc_mun");
  EXPECT_TRUE(Tracked("choc_mun"));
}

TEST_F(SoundManagerTest, PlayTempPlacesTheSoundOnPooledAndTemporarySources) {
  // With a single pooled source, the first sound takes it and the second has to get a temporary
  // object.
  MakeManager([](SoundManager& m) { m.soundObjTempList = 1; });
  auto clip = SoundManager::State().allSounds.at("Button");
  const engine::Vector3 here{1, 2, 0}, there{-3, 4, 0};
  SoundManager::PlayTemp(clip, true, here);
  EXPECT_EQ(SoundManager::State().soundObjList[0].gameObject->transform().position(), here);
  SoundManager::PlayTemp(clip, true, there);
  GameObject* temp = GameObject::Find("TempAudio - Button");
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->transform().position(), there);
}

TEST_F(SoundManagerTest, TrackedSoundsDoNotStackAndReplayOnceTheClipHasEnded) {
  MakeManager();
  SoundManager::PlayBattle("choc_mun");
  // Ignored, because the name is still tracked from the call above.
  SoundManager::PlayBattle("choc_mun");
  EXPECT_EQ(CountNamed("TempAudio - choc_mun"), 1);
  EXPECT_TRUE(Tracked("choc_mun"));
  EXPECT_EQ(BusyPoolSources(), 0);  // tracked sounds play on their own objects

  // Forgotten after the clip's length in real time, even while the game stands still.
  // Its object goes after the same length in game time.
  clock().SetTimeScale(0);
  // 0.55 s of real time outlasts the 0.5 s clip, while game time stands still.
  Seconds(0.55);
  EXPECT_FALSE(Tracked("choc_mun"));
  SoundManager::PlayBattle("choc_mun");
  EXPECT_TRUE(Tracked("choc_mun"));
  // The first object is still waiting for game time to pass, so the replay adds a second one
  // beside it.
  EXPECT_EQ(CountNamed("TempAudio - choc_mun"), 2);
  clock().SetTimeScale(1);
  // Game time moves again, and 0.55 s of it is enough to clear both objects.
  Seconds(0.55);
  EXPECT_EQ(CountNamed("TempAudio - choc_mun"), 0);
}

TEST_F(SoundManagerTest, LoopingTrackedSoundsPlayUntilStoppedByNameOrAll) {
  MakeManager();
  SoundManager::PlayBattle("xit_nuoc", true);
  SoundManager::PlayBattle("choc_mun", true);
  // Four times the length of these 0.5 s clips: without looping, both would have been forgotten by
  // now.
  Seconds(2);
  ASSERT_TRUE(Tracked("xit_nuoc"));
  engine::AudioSource* shower = SoundManager::State().listSoundPlaying->at("xit_nuoc").get();
  ASSERT_NE(shower, nullptr);
  EXPECT_TRUE(shower->isPlaying());

  SoundManager::StopBattle("xit_nuoc");
  // A name that is not tracked is ignored and leaves the other sounds alone.
  SoundManager::StopBattle("never played");
  EXPECT_FALSE(Tracked("xit_nuoc"));
  // The name leaves the table at once; its object is checked after a frame, when the removal has
  // taken effect.
  Frames(1);
  EXPECT_EQ(CountNamed("TempAudio - xit_nuoc"), 0);
  EXPECT_EQ(CountNamed("TempAudio - choc_mun"), 1);

  // Without a name, every tracked sound is stopped.
  SoundManager::StopBattle();
  Frames(1);
  EXPECT_TRUE(SoundManager::State().listSoundPlaying->empty());
  EXPECT_EQ(CountNamed("TempAudio - choc_mun"), 0);
}

TEST_F(SoundManagerTest, TheSoundSwitchSilencesEverythingAndClicksWhenTurnedOn) {
  engine::Toggle* toggle = MakeToggle(true);
  MakeManager([&](SoundManager& m) { m.soundToggle = toggle; });
  SoundManager::PlayBattle("xit_nuoc", true);
  ASSERT_TRUE(Tracked("xit_nuoc"));

  toggle->Click();  // off: tracked sounds stop
  EXPECT_FALSE(Tracked("xit_nuoc"));
  // While the switch is off, neither kind of sound starts, and the refused tracked one does not
  // enter the table.
  SoundManager::Play("Button");
  SoundManager::PlayBattle("choc_mun");
  EXPECT_EQ(BusyPoolSources(), 0);
  EXPECT_FALSE(Tracked("choc_mun"));

  toggle->Click();  // on: the click is heard
  // The looping sound had its own object and the calls made while off took no source, so the click
  // gets the first pooled one.
  EXPECT_EQ(BusyPoolSources(), 1);
  EXPECT_TRUE(SoundManager::State().soundObjList[0].aSource->isPlaying());
}

TEST_F(SoundManagerTest, PlayLooksInTheFolderAndPlayBattleInGamePlayButBothShareTheTable) {
  // Without loading at start the table fills only as sounds are asked for, which makes each lookup
  // path visible.
  MakeManager([](SoundManager& m) { m.loadAllSoundsAtStart = false; });
  EXPECT_TRUE(SoundManager::State().allSounds.empty());
  SoundManager::PlayBattle("Both");  // not under GamePlay: nothing, and no warning
  EXPECT_FALSE(Tracked("Both"));
  // Play does not search subfolders, so a clip that exists under GamePlay is still reported as
  // missing.
  SoundManager::Play("choc_mun");  // only under GamePlay
  EXPECT_TRUE(log_.Contains(LogLevel::Warning,
                            "[SoundManager]  There is no sound file with the name [choc_mun] in any of the Resources "
                            "folders.\n Check that the spelling of the fileName (without the extension) is correct or "
                            "if the file exists in under a Resources folder"));
  // Exactly one warning, from Play; the failed PlayBattle above it added none.
  EXPECT_EQ(log_.Count(LogLevel::Warning, "There is no sound file"), 1u);

  // Found in the folder itself and kept in the table, which lets the PlayBattle below succeed
  // where it failed before.
  SoundManager::Play("Both");
  SoundManager::PlayBattle("Both");  // found in the table, wherever it came from
  EXPECT_TRUE(Tracked("Both"));
  SoundManager::PlayBattle("choc_mun");
  EXPECT_TRUE(Tracked("choc_mun"));
  SoundManager::Play("choc_mun");  // now in the table too
  // Still the single earlier warning: PlayBattle has put the clip in the table, so Play no longer
  // needs to look it up.
  EXPECT_EQ(log_.Count(LogLevel::Warning, "There is no sound file"), 1u);
}

TEST_F(SoundManagerTest, EmptyNamesUnknownFoldersAndNoManagerAreQuiet) {
  // With no manager in the scene, these calls must return without doing anything.
  SoundManager::Play("Button");  // no manager yet
  SoundManager::PlayBattle("choc_mun");
  EXPECT_EQ(CountNamed("TempAudio - choc_mun"), 0);
  SoundManager::StopBattle("choc_mun");
  EXPECT_EQ(SoundManager::TAG(), "");

  MakeManager();
  const size_t known = SoundManager::State().allSounds.size();
  // Waking a manager without a switch logs a warning, which would spoil the count of zero at the
  // end.
  log_.Clear();
  SoundManager::Play("");
  SoundManager::PlayBattle("");
  SoundManager::LoadAllSounds("Nope");
  // The only error comes from the unknown folder; the two empty names log nothing.
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "[LoadAllSounds] Nope is not correct!?"));
  EXPECT_EQ(SoundManager::State().allSounds.size(), known);
  EXPECT_EQ(log_.Count(LogLevel::Warning), 0u);
}

TEST_F(SoundManagerTest, ALaterManagerTakesOverAndAddsItsPoolToTheSameList) {
  MakeManager([](SoundManager& m) { m.soundObjTempList = 3; });
  SoundManager* second = MakeManager([](SoundManager& m) { m.soundObjTempList = 2; });
  EXPECT_EQ(SoundManager::State().instance.get(), second);
  // 3 + 2 = 5: the second manager appends its sources and the first one's stay at the front of the
  // list.
  EXPECT_EQ(SoundManager::State().soundObjList.size(), 5u);
}

TEST_F(SoundManagerTest, AFreshEngineStartsWithEmptyTables) {
  MakeManager();
  SoundManager::PlayBattle("xit_nuoc", true);
  // Makes sure there is something to clear, or the checks after the restart would prove nothing.
  ASSERT_FALSE(SoundManager::State().allSounds.empty());
  Restart();
  EXPECT_FALSE(SoundManager::State().instance);
  EXPECT_TRUE(SoundManager::State().allSounds.empty());
  EXPECT_TRUE(SoundManager::State().soundObjList.empty());
  // The optional itself is empty again, not merely the table inside it.
  EXPECT_FALSE(SoundManager::State().listSoundPlaying.has_value());
}

// The real clips under assets/: every name the game asks for is there and decodes.
TEST(GameSounds, EveryClipTheGameAsksForExists) {
  // Declared before the engine so that it is destroyed after it: the data folder outlives the
  // engine using it.
  testing_support::TempDir data;
  engine::EngineConfig config;
  config.assetsDir = testing_support::AssetsDir();
  config.dataDir = data.path();
  engine::Engine running(config);
  engine::Log::Capture log;
  for (const char* name : {"Button", "sfx_click", "sfx_intro", "Hint", "Wrong Item", "item_1", "item_2", "item_3"})
    EXPECT_TRUE(engine::Resources::Load<engine::AudioClip>(std::string("Sounds/") + name)) << name;
  for (const char* name : {"ngoay_mat_na_trong_bat",
                           "xit_kem_nen",
                           "co_danh_mat_1",
                           "rut_mascara_ra_khoi_lo",
                           "mo_nap_lo_thuoc",
                           "kim_tiem_intro",
                           "do_nuoc_tay_trang",
                           "bop_kem_danh_rang",
                           "xit_nuoc",
                           "bo_bo",
                           "xit_bot_rua_mat",
                           "choc_mun",
                           "nan_mun",
                           "vo_mun",
                           "quet_mat_na_len_mat",
                           "bot_bien_lau_mat",
                           "danh_kem_nen",
                           "danh_mat_2",
                           "ke_long_may",
                           "chuot_mascara",
                           "danh_son",
                           "danh_ma",
                           "dem_nguoc_3s",
                           "xit_ran",
                           "cao_rau",
                           "gap_roi",
                           "boi_thuoc",
                           "tiem_botox",
                           "xoa_bot_goi_dau",
                           "keo_cat_toc",
                           "deo_contact_lens",
                           "giat_da_chet",
                           "tay_trang",
                           "danh_rang",
                           "tam_nuoc",
                           "nieng_thanh_cong",
                           "move_item",
                           "tieng_ve",
                           "item_tren_troi_roi_xuong",
                           "end_level_bling_bling"}) {
    auto clip = engine::Resources::Load<engine::AudioClip>(std::string("Sounds/GamePlay/") + name);
    // ASSERT, unlike the EXPECT in the loop above, ends the test here, because the next lines
    // dereference the clip.
    ASSERT_TRUE(clip) << name;
    // The bounds catch clips that decode to next to nothing, or that run for 4 s or longer.
    EXPECT_GT(clip->length(), 0.05f) << name;
    EXPECT_LT(clip->length(), 4.0f) << name;
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}
