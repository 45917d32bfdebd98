// The music player: silent starts confirmed by the playhead, the music switch that only fades,
// pause and resume, stops that fade (and slow down), track swaps, loading by id, and the waits
// that give up after 5 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/MusicManager.h"
#include "audio/MusicTracks.h"
#include "core/EventDispatcher.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Toggle.h"
#include "support/EngineFixture.h"

using namespace lumora;
using engine::AudioClip;
using engine::AudioSource;
using engine::GameObject;
using engine::LogLevel;

namespace {

// Exercises the static music calls through one scene object built by Make and judges them by the
// AudioSource on it. Each test calls Make first, issues a call, lets time pass with Frames or
// Seconds, then reads the volume, pitch, playhead and clip. Callbacks append to a vector or raise
// a counter, so a missing, repeated or failed answer shows up. The waits sit just before and just
// after the moment a fade or timeout should end, which ties the tests to the player's timings.
class MusicManagerTest : public testing_support::EngineTest {
 protected:
  std::shared_ptr<AudioClip> home = AudioClip::Tone("home", 20.0f, 330.0f);
  std::shared_ptr<AudioClip> play = AudioClip::Tone("play", 20.0f, 440.0f);
  engine::Toggle* toggle = nullptr;
  MusicManager* manager = nullptr;
  AudioSource* source = nullptr;

  // A manager with its source and, unless `withSwitch` is false, a music switch in state `on`.
  void Make(bool on = true, bool withSwitch = true) {
    if (withSwitch) {
      toggle = GameObject::Create("Music")->AddComponent<engine::Toggle>();
      // Sets the state without raising a change, so a test's own SetIsOn is the first change the
      // manager can hear.
      toggle->SetIsOnWithoutNotify(on);
    }
    GameObject* object = GameObject::Create("MusicManager");
    // Kept inactive while it is put together, so the manager wakes with its clip and switch
    // already in place.
    object->SetActive(false);
    source = object->AddComponent<AudioSource>();
    source->SetClip(home);
    manager = object->AddComponent<MusicManager>();
    // Without a switch the pointer is still null and musicToggle keeps its default.
    if (toggle) manager->musicToggle = toggle;
    object->SetActive(true);
    Frames(1);
  }
};

}  // namespace

TEST_F(MusicManagerTest, PlayStartsSilentlyAndFadesInOnceThePlayheadHasMoved) {
  Make();
  std::vector<bool> done;
  MusicManager::Play([&](bool ok) { done.push_back(ok); });
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(source->loop());
  EXPECT_FLOAT_EQ(source->volume(), 0.0f);
  EXPECT_TRUE(done.empty()) << "the playhead has not moved yet";
  // With no latency set, one frame is enough for the playhead to leave the start and confirm it.
  Frames(1);
  EXPECT_EQ(done, std::vector<bool>{true});
  EXPECT_LT(source->volume(), 0.1f) << "the fade starts only now";
  // The default fade is over within 0.55 s of the confirmation and ends at 0.75, the full volume
  // throughout these tests.
  Seconds(0.55);
  EXPECT_FLOAT_EQ(source->volume(), 0.75f);
  EXPECT_TRUE(MusicManager::IsPlaying());
}

TEST_F(MusicManagerTest, WithMusicOffPlayDoesNothingAndSwitchingOnOnlyFadesASilentSource) {
  Make(/*on=*/false);
  bool called = false;
  MusicManager::Play([&](bool) { called = true; });
  Seconds(1);
  EXPECT_FALSE(source->isPlaying());
  // With the switch off the callback is not run at all, not even with false, so callers must not
  // wait for it.
  EXPECT_FALSE(called);
  toggle->SetIsOn(true);
  Seconds(0.5);
  EXPECT_FALSE(source->isPlaying()) << "the track stays silent until the next Play";
  EXPECT_FLOAT_EQ(source->volume(), 0.75f);
}

TEST_F(MusicManagerTest, TheSwitchFadesTheVolumeWhileTheTrackRunsOn) {
  Make();
  MusicManager::Play();
  Seconds(1);
  toggle->SetIsOn(false);
  const float at = source->time();
  Seconds(0.5);
  EXPECT_FLOAT_EQ(source->volume(), 0.0f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), at + 0.5f, 0.05f) << "the track keeps running while muted";
  toggle->SetIsOn(true);
  // The way back up reaches 0.75 within 0.125 s, while the way down was given 0.5 s.
  Seconds(0.125);
  EXPECT_FLOAT_EQ(source->volume(), 0.75f);
}

TEST_F(MusicManagerTest, UnPauseResumesWhereItPausedFromSilenceUpToFullVolume) {
  Make();
  MusicManager::Play();
  Seconds(2);
  MusicManager::Pause();
  const float at = source->time();
  Seconds(3);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), at);
  // The argument is the length of the fade in seconds: partway up after 1 s, full after 2 s.
  MusicManager::UnPause(2);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume(), 0.0f);
  Seconds(1);
  // A straight ramp would stand at 0.375 here; the loose bounds accept other curves too.
  EXPECT_GT(source->volume(), 0.2f);
  EXPECT_LT(source->volume(), 0.75f);
  Seconds(1);
  EXPECT_FLOAT_EQ(source->volume(), 0.75f);
  // The track runs from the first moment of the fade, so a 2 s fade moves the playhead on by 2 s.
  EXPECT_NEAR(source->time(), at + 2, 0.05f);
}

TEST_F(MusicManagerTest, AFadingStopSlowsTheTrackWithItsVolumeThenResetsAndCallsBack) {
  Make();
  MusicManager::Play();
  Seconds(1);
  int stopped = 0;
  // The last argument is the fade time: 0.5 s in, the track still plays, and by 1.05 s it has
  // ended.
  MusicManager::Stop([&] { ++stopped; }, true, 1);
  Seconds(0.5);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_GT(source->volume(), 0.0f);
  EXPECT_FLOAT_EQ(source->pitch(), source->volume()) << "the pitch follows the volume down";
  Seconds(0.55);
  EXPECT_EQ(stopped, 1);
  EXPECT_FALSE(source->isPlaying());
  // Pitch and volume return to their resting values once the track has stopped; a pitch left near
  // 0 would make the next track crawl.
  EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
  EXPECT_FLOAT_EQ(source->volume(), 0.75f);
}

TEST_F(MusicManagerTest, StopsThatCannotFadeEndAtOnce) {
  struct Case {
    const char* what;
    float fade;
    bool silence;  // volume already 0
  };
  for (const Case c : {Case{"no fade time", 0, false}, Case{"already silent", 1, true}}) {
    Make();
    MusicManager::Play();
    Seconds(1);
    // Set on the source itself, with the switch still on, so only the volume tells Stop that there
    // is nothing to fade.
    if (c.silence) source->SetVolume(0);
    int stopped = 0;
    MusicManager::Stop([&] { ++stopped; }, true, c.fade);
    // No frame has run since Stop, so the callback must have come from inside the call.
    EXPECT_EQ(stopped, 1) << c.what;
    EXPECT_FALSE(source->isPlaying()) << c.what;
    // Both objects go before the next case, so that its Make does not leave a second manager and
    // switch in the scene.
    GameObject::Destroy(manager->gameObject());
    GameObject::Destroy(toggle->gameObject());
    Frames(1);
  }
}

TEST_F(MusicManagerTest, OnlyTheSecondOfTwoPlaysCallsBack) {
  Make();
  int first = 0, second = 0;
  MusicManager::Play([&](bool) { ++first; });
  MusicManager::Play([&](bool) { ++second; });
  Seconds(1);
  // The counter rises for true and false alike, so 0 means the replaced call was dropped, not
  // reported as failed.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

// The start wait gives up after 5 s: when the source never plays, or when its playhead never
// passes the start plus the latency.
TEST_F(MusicManagerTest, AStartThatIsNeverConfirmedFailsAfterFiveSecondsWithItsLine) {
  Make();
  MusicManager::SetLatency(100);  // more than the track: the playhead never gets there
  std::vector<bool> done;
  MusicManager::Play([&](bool ok) { done.push_back(ok); });
  // 4.9 s and then 5.1 s lie on either side of the 5 s limit.
  Seconds(4.9);
  EXPECT_TRUE(done.empty());
  Seconds(0.2);
  EXPECT_EQ(done, std::vector<bool>{false});
  EXPECT_EQ(log_.Count(LogLevel::Info, "Play Music -> wait latency failed!"), 1u);
  // The fade up waits for the confirmation, so a failed start leaves the source silent.
  EXPECT_FLOAT_EQ(source->volume(), 0.0f);
  // The second half needs a normal latency again, or it could not tell a source that never plays
  // from a late playhead.
  MusicManager::SetLatency(0);

  done.clear();
  // Nothing starts the source again, so this wait fails for the other reason and logs its own
  // line.
  source->Stop();
  MusicManager::WaitAudioPlay([&](bool ok) { done.push_back(ok); }, 0, 0.5f);
  Seconds(5.1);
  EXPECT_EQ(done, std::vector<bool>{false});
  EXPECT_EQ(log_.Count(LogLevel::Info, "Play Music failed!"), 1u);
}

// A delayed start does not ask the switch; its final fade does, so it stays silent.
TEST_F(MusicManagerTest, ADelayedStartPlaysEvenWithMusicOffButStaysSilent) {
  Make(/*on=*/false);
  // The last argument is the delay in seconds: still stopped at 0.9 s, running by 2.1 s.
  MusicManager::Play({}, 0, true, 0.5f, 1.0f);
  Seconds(0.9);
  EXPECT_FALSE(source->isPlaying());
  Seconds(1.2);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume(), 0.0f);
}

TEST_F(MusicManagerTest, InitSwapsTracksWithAShortFadeAndTellsSubscribersOnce) {
  Make();
  std::vector<std::string> changes;
  MusicManager::OnClipChanged().Add([&](const std::string& name) { changes.push_back(name); });
  std::vector<bool> done;
  // Make already put this clip on the source, yet the first Init still announces it and answers
  // before returning.
  MusicManager::Init([&](bool ok) { done.push_back(ok); }, home);
  EXPECT_EQ(changes, std::vector<std::string>{"home"});
  EXPECT_EQ(done, std::vector<bool>{true});
  MusicManager::Play();
  Seconds(1);

  // The same clip, or another clip of the same name, while playing: no restart, no news.
  const float at = source->time();
  MusicManager::Init([&](bool ok) { done.push_back(ok); }, AudioClip::Tone("home", 1.0f), true);
  Frames(1);
  EXPECT_GT(source->time(), at);
  // Tracks are matched by name: the source keeps its 20 s clip and the 1 s one of the same name is
  // not used.
  EXPECT_EQ(source->clip(), home);
  EXPECT_EQ(changes.size(), 1u);

  MusicManager::Init([&](bool ok) { done.push_back(ok); }, play, true);
  Seconds(0.2);
  EXPECT_EQ(source->clip(), home) << "the old track fades out first (0.25 s)";
  Seconds(0.1);
  EXPECT_EQ(source->clip(), play);
  EXPECT_EQ(MusicManager::AudioClip(), play);
  EXPECT_EQ(changes, (std::vector<std::string>{"home", "play"}));
  Seconds(1);
  // One answer per Init, including the one that found its track already playing.
  EXPECT_EQ(done, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume(), 0.75f);
  EXPECT_FLOAT_EQ(source->pitch(), 1.0f) << "a swap does not slow the old track";
}

TEST_F(MusicManagerTest, LoadFindsTracksByIdAndHandsOnTheLoadersStatus) {
  Make();
  std::shared_ptr<AudioClip> got;
  // Starts as a value that neither outcome below expects, so a callback that never ran cannot pass
  // for a result.
  FileStatus status = FileStatus::Download;
  manager->StartRoutine(MusicManager::Load(
      [&](std::shared_ptr<AudioClip> clip, FileStatus s) {
        got = std::move(clip);
        status = s;
      },
      "play", true));
  Seconds(1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(status, FileStatus::Success);
  EXPECT_TRUE(got->isStreamed()) << "the real track, kept compressed";
  EXPECT_EQ(got->name, "play");
  EXPECT_EQ(source->clip(), got);
  EXPECT_TRUE(source->isPlaying());

  // Asking for the current one again answers at once with the same clip.
  std::shared_ptr<AudioClip> again;
  manager->StartRoutine(MusicManager::Load([&](std::shared_ptr<AudioClip> clip, FileStatus) { again = clip; }, "play"));
  // Checked without letting time pass, so the answer has to come while the routine is being
  // started.
  EXPECT_EQ(again, got);

  manager->StartRoutine(MusicManager::Load(
      [&](std::shared_ptr<AudioClip> clip, FileStatus s) {
        got = std::move(clip);
        status = s;
      },
      "no_such_track"));
  Seconds(0.1);
  // The callback ran with a null clip and so cleared got; again still holds the earlier track for
  // the comparison below.
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(status, FileStatus::NotFound);
  EXPECT_EQ(source->clip(), again) << "a missing track leaves the music alone";
}

TEST_F(MusicManagerTest, WithoutASwitchMusicCountsAsOnButNothingStarts) {
  Make(true, /*withSwitch=*/false);
  // IsOn alone does not decide whether Play starts anything: it is true here and the source still
  // stays stopped.
  EXPECT_TRUE(MusicManager::IsOn());
  MusicManager::Play();
  Seconds(1);
  EXPECT_FALSE(source->isPlaying()) << "music plays only with a switch that is on";
  EXPECT_FLOAT_EQ(MusicManager::MaxVolume(), 0.75f);
}

// The home track on the home screen, the play track in a level: before the first start only the
// source's track changes; once music plays, the new track fades in.
TEST_F(MusicManagerTest, TheTrackFollowsTheScreens) {
  Make();
  manager->gameObject()->AddComponent<MusicTracks>();
  auto& bus = EventDispatcher::Instance();
  bus.PostEvent(EventID::InitLevel);
  Seconds(0.5);
  ASSERT_NE(source->clip(), nullptr);
  EXPECT_EQ(source->clip()->name, "play");
  EXPECT_FALSE(source->isPlaying()) << "the loader starts the music, not the track switch";
  MusicManager::Play();
  Seconds(1);
  bus.PostEvent(EventID::ShowHome);
  Seconds(1.5);
  EXPECT_EQ(source->clip()->name, "home");
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume(), 0.75f);
  bus.PostEvent(EventID::ShowHome);
  const auto before = source->time();
  Seconds(0.5);
  // A restart would leave the playhead at 0.5 s at most, behind where the track had already got
  // to.
  EXPECT_GT(source->time(), before) << "the same track again changes nothing";
}
