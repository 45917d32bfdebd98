// Audio sources on the silent mixer: playheads follow the frame loop's real time, as they
// would on a sound card, so isPlaying and clip lengths can be relied on without one.
#include <gtest/gtest.h>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class AudioSourceTest : public testing_support::EngineTest {
 protected:
  AudioSource* source = GameObject::Create("speaker")->AddComponent<AudioSource>();
  std::shared_ptr<AudioClip> halfSecond = AudioClip::Tone("half", 0.5f);
};

}  // namespace

TEST_F(AudioSourceTest, PlayheadMovesWithRealTimeAndTheClipEndsAfterItsLength) {
  source->SetClip(halfSecond);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  Frames(12);
  EXPECT_NEAR(source->time(), 0.2f, 1e-4);
  clock().SetTimeScale(0);  // a paused game does not stop the sound
  Frames(15);
  EXPECT_NEAR(source->time(), 0.45f, 1e-4);
  EXPECT_TRUE(source->isPlaying());
  Frames(4);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  EXPECT_EQ(AudioMixer::Get().voiceCount(), 0u);
}

TEST_F(AudioSourceTest, LoopWrapsAndKeepsPlaying) {
  source->SetClip(halfSecond);
  source->SetLoop(true);
  source->Play();
  Seconds(0.8);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.3f, 1e-3);
  source->SetLoop(false);  // the current round is the last
  Seconds(0.25);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsThePlayheadAndUnPauseGoesOn) {
  source->SetClip(halfSecond);
  source->Play();
  source->PlayOneShot(halfSecond);
  Frames(6);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  Seconds(2);
  EXPECT_NEAR(source->time(), 0.1f, 1e-4);
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  Frames(12);
  EXPECT_NEAR(source->time(), 0.3f, 1e-4);
  Frames(13);  // clip and one-shot both resumed, both end together
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PitchScalesHowFastTheClipRuns) {
  source->SetClip(halfSecond);
  source->SetPitch(2);
  source->Play();
  Frames(6);
  EXPECT_NEAR(source->time(), 12 * kFrame, 1e-4);
  source->SetPitch(0.5f);  // applies to the sound already playing
  Frames(6);
  EXPECT_NEAR(source->time(), 15 * kFrame, 1e-4);
}

TEST_F(AudioSourceTest, OneShotsOverlapLeaveTheClipAloneAndEndAfterTheirLength) {
  auto tenth = AudioClip::Tone("tenth", 0.1f);
  source->PlayOneShot(halfSecond, 0.5f);
  Frames(15);
  source->PlayOneShot(tenth);
  EXPECT_EQ(source->clip(), nullptr);
  EXPECT_EQ(AudioMixer::Get().voiceCount(), 2u);
  Frames(7);
  EXPECT_EQ(AudioMixer::Get().voiceCount(), 1u);  // the short one is over
  EXPECT_TRUE(source->isPlaying());
  Frames(9);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, TimeSetBeforePlayIsWhereItStartsAndSeeksWhilePlaying) {
  source->SetClip(halfSecond);
  source->SetTime(0.4f);
  source->Play();
  Frames(3);
  EXPECT_NEAR(source->time(), 0.45f, 1e-4);
  source->SetTime(0.1f);
  EXPECT_NEAR(source->time(), 0.1f, 1e-4);
  source->SetTime(9.0f);  // clamped to the clip
  Frames(1);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, StopDisableAndDestroyEndEverything) {
  source->SetClip(halfSecond);
  source->SetLoop(true);
  source->Play();
  source->PlayOneShot(halfSecond);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(AudioMixer::Get().voiceCount(), 0u);

  source->Play();
  source->gameObject()->SetActive(false);
  EXPECT_EQ(AudioMixer::Get().voiceCount(), 0u);
  log_.Clear();
  source->Play();  // a disabled source refuses, with a warning
  EXPECT_EQ(AudioMixer::Get().voiceCount(), 0u);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "speaker"));

  source->gameObject()->SetActive(true);
  source->Play();
  GameObject::Destroy(source->gameObject());
  Frames(1);
  EXPECT_EQ(AudioMixer::Get().voiceCount(), 0u);
}
