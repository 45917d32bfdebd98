// The sound cues of the steps: the clip each treatment plays at its intro and on each action,
// the popping sequences that outlive the step, the crawling loop while maggots remain, the
// shower's loop, and silence while the level sets up.
#include <gtest/gtest.h>

#include "makeup/LevelMakeUpFixture.h"

using namespace makeup_test;

namespace {

// The tests read the shared sound state that the level's cues fill, so a cue counts as playing
// when its clip is a key of the tracked list.
class LevelSoundsTest : public LevelTest {
 protected:
  // A level (not started) whose only step is `step`, ready to be asked for cues.
  void OnlyStep(MakeupStep step) {
    // No tool and no zones are needed because the tests call HandleSound directly, so no drag,
    // animation or state change has to lead up to a cue.
    AddStep(step, MakeupStepType::DRAG, nullptr, {});
    // The level is never started here, so the flag is cleared by hand. While it is set,
    // HandleSound plays nothing and each row that expects a clip would fail.
    level_->isSetup = false;
    Step();  // the sound player starts
  }
  // Returns the clip names now tracked. The list pointer may still be null when nothing has been
  // played, and that reads as an empty result, so silence needs no special case in the tests.
  std::vector<std::string> TrackedNow() const {
    std::vector<std::string> names;
    if (SoundManager::State().listSoundPlaying)
      for (const auto& [name, source] : *SoundManager::State().listSoundPlaying) names.push_back(name);
    return names;
  }
};

// One row of the cue table: asking for `state` during `step` must leave exactly `clip` tracked.
struct Cue {
  MakeupStep step;
  GameState state;
  const char* clip;  // "" for silence
};

class LevelCueTable : public LevelSoundsTest, public testing::WithParamInterface<Cue> {};

TEST_P(LevelCueTable, EachTreatmentPlaysItsClipOnce) {
  const Cue c = GetParam();
  OnlyStep(c.step);
  level_->HandleSound(c.state, 0);
  // A silent row returns here, because at() further down would throw for a clip that is not in the
  // list.
  if (std::string(c.clip).empty()) {
    EXPECT_TRUE(TrackedNow().empty());
    return;
  }
  // The whole list is compared rather than searched, so a second clip started by the same cue
  // fails the row too. The loop flag is checked next, since treatment clips must end by
  // themselves, unlike the crawling and shower loops.
  EXPECT_EQ(TrackedNow(), (std::vector<std::string>{c.clip}));
  EXPECT_FALSE(SoundManager::State().listSoundPlaying->at(c.clip)->loop());
}

constexpr GameState kIntro = GameState::INTRO, kAction = GameState::ACTION;

// A step may own two cues: FOUNDATION plays xit_kem_nen at its intro and danh_kem_nen on its
// action. Two of the silent action rows have sounds tested elsewhere: the shower's water starts in
// the idle state, and the tweezers' clip comes 0.9 s into the action. A new treatment sound needs
// its row here.
INSTANTIATE_TEST_SUITE_P(
    Clips, LevelCueTable,
    testing::Values(
        Cue{MakeupStep::SPRAY_MASK, kIntro, "ngoay_mat_na_trong_bat"}, Cue{MakeupStep::FOUNDATION, kIntro, "xit_kem_nen"},
        Cue{MakeupStep::EYE_SHADOW, kIntro, "co_danh_mat_1"}, Cue{MakeupStep::BLUSH, kIntro, "co_danh_mat_1"},
        Cue{MakeupStep::MASCARA, kIntro, "rut_mascara_ra_khoi_lo"}, Cue{MakeupStep::APPLY_MEDICINE, kIntro, "mo_nap_lo_thuoc"},
        Cue{MakeupStep::BOTOX, kIntro, "kim_tiem_intro"}, Cue{MakeupStep::MAKEUP_REMOVAL, kIntro, "do_nuoc_tay_trang"},
        Cue{MakeupStep::BRUSH_TEETH, kIntro, "bop_kem_danh_rang"}, Cue{MakeupStep::LIPSTICK, kIntro, ""},
        Cue{MakeupStep::FACIAL_FOAM_SPRAY, kAction, "xit_bot_rua_mat"}, Cue{MakeupStep::FACIAL_SHOWER, kAction, ""},
        Cue{MakeupStep::SPRAY_MASK, kAction, "quet_mat_na_len_mat"}, Cue{MakeupStep::CONCEALER, kAction, "quet_mat_na_len_mat"},
        Cue{MakeupStep::CUSHION, kAction, "quet_mat_na_len_mat"}, Cue{MakeupStep::CLEAR_MASK, kAction, "bot_bien_lau_mat"},
        Cue{MakeupStep::FOUNDATION, kAction, "danh_kem_nen"}, Cue{MakeupStep::EYE_SHADOW, kAction, "danh_mat_2"},
        Cue{MakeupStep::EYE_BROWN_LINER, kAction, "ke_long_may"}, Cue{MakeupStep::MASCARA, kAction, "chuot_mascara"},
        Cue{MakeupStep::LIPSTICK, kAction, "danh_son"}, Cue{MakeupStep::LIP_BAM, kAction, "danh_son"},
        Cue{MakeupStep::BLUSH, kAction, "danh_ma"}, Cue{MakeupStep::CUCUMBER, kAction, "dem_nguoc_3s"},
        Cue{MakeupStep::LICE_SPRAY, kAction, "xit_ran"}, Cue{MakeupStep::RAZOR, kAction, "cao_rau"},
        Cue{MakeupStep::MAGGOTS_TWEEZERS, kAction, ""}, Cue{MakeupStep::APPLY_MEDICINE, kAction, "boi_thuoc"},
        Cue{MakeupStep::FACEPAINTING, kAction, ""}, Cue{MakeupStep::EYESLASHES, kAction, ""},
        Cue{MakeupStep::SPRAY_FOUNDATION, kAction, "xit_kem_nen"}, Cue{MakeupStep::SHAMPPOO, kAction, "xit_kem_nen"},
        Cue{MakeupStep::BOTOX, kAction, "tiem_botox"}, Cue{MakeupStep::LIPOSUCTION, kAction, "tiem_botox"},
        Cue{MakeupStep::COMB, kAction, "xoa_bot_goi_dau"}, Cue{MakeupStep::SCISSOR, kAction, "keo_cat_toc"},
        Cue{MakeupStep::CONTACT_LENS, kAction, "deo_contact_lens"}, Cue{MakeupStep::LIP_SKIN, kAction, "giat_da_chet"},
        Cue{MakeupStep::MAKEUP_REMOVAL, kAction, "tay_trang"}, Cue{MakeupStep::BRUSH_TEETH, kAction, "danh_rang"},
        Cue{MakeupStep::WATER_TOOTHPICK, kAction, "tam_nuoc"}, Cue{MakeupStep::BRACE, kAction, "nieng_thanh_cong"},
        Cue{MakeupStep::NOSE, kAction, ""}, Cue{MakeupStep::NONE, kAction, ""}),
    [](const testing::TestParamInfo<Cue>& p) {
      // The state and step together name the case, for example INTRO_FOUNDATION. GoogleTest
      // requires unique names, so a state and step pair can appear only once in the table.
      return std::string(ToString(p.param.state)) + "_" + std::string(ToString(p.param.step));
    });

// One popping sequence: `soundType` is handed to HandleSound as its second argument and selects
// which clips follow and when.
struct PimpleCase {
  int32_t soundType;
  std::vector<std::pair<double, std::string>> clips;  // seconds after the action, clip
};

class LevelPimpleSoundTest : public LevelSoundsTest, public testing::WithParamInterface<PimpleCase> {};

TEST_P(LevelPimpleSoundTest, PoppingSequencesFinishEvenAfterTheLevelIsGone) {
  const PimpleCase c = GetParam();
  OnlyStep(MakeupStep::PIMPLE_POPPING);
  // Taken before the cue is requested, so every offset in the table counts from the request
  // itself.
  const double start = Now();
  level_->HandleSound(GameState::ACTION, c.soundType);
  WatchSounds();
  GameObject::Destroy(root_);  // leaving the level does not cancel what was scheduled
  // Seven seconds outlast the longest sequence, whose last clip is due at 6.5 s, and leave room to
  // catch a clip too many.
  Run(7);
  std::vector<std::pair<double, std::string>> heard;
  for (const Heard& h : heard_) heard.emplace_back(h.time - start, h.clip);
  // Stops the test on a missing or extra clip before the loop indexes both lists with the same
  // counter. For type 3 it is the whole check: nothing may be heard.
  ASSERT_EQ(heard.size(), c.clips.size());
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].second, c.clips[i].second) << i;
    // The tolerance is two frames at 60 per second, about 0.033 s, because a scheduled clip can
    // only start on a frame.
    EXPECT_NEAR(heard[i].first, c.clips[i].first, 2.0 / 60) << i;
  }
}

// Type 1 is type 0 played twice, the second round 4.5 s after the first: 0 and 2.0 become 4.5 and
// 6.5. Type 2 keeps the timing of type 0 but ends on another clip.
INSTANTIATE_TEST_SUITE_P(
    SoundTypes, LevelPimpleSoundTest,
    testing::Values(PimpleCase{0, {{0, "choc_mun"}, {2.0, "nan_mun"}}},
                    PimpleCase{1, {{0, "choc_mun"}, {2.0, "nan_mun"}, {4.5, "choc_mun"}, {6.5, "nan_mun"}}},
                    PimpleCase{2, {{0, "choc_mun"}, {2.0, "vo_mun"}}}, PimpleCase{3, {}}));

// Walks through three steps with the maggots in the middle, to show the loop before, during and
// after them. The loop depends on whether a maggot step is current or still to come, not only on
// the current step.
TEST_F(LevelSoundsTest, CrawlingLoopsWhileAMaggotStepRemainsAndPausesAfterEachPick) {
  DragDrop* brush = MakeTool("Brush", {3, -3, 0});
  DragDrop* tweezers = MakeTool("Tweezers", {-3, -3, 0});
  MakeupStepInfo* cheek = MakeZone("Cheek", {0, 0, 0});
  std::vector<MakeupStepInfo*> maggots = {MakeZone("Maggot1", {0, 2, 0}), MakeZone("Maggot2", {2, 2, 0})};
  for (MakeupStepInfo* m : maggots) {
    // The tweezers glide to the first child of the zone's target, so each maggot zone gets one.
    Child(m->transform()->GetChild(0)->gameObject(), "Landing");
    // The animation has to outlast the pick cue: it runs 2 s, while the loop stops 0.9 s into the
    // action. The test can therefore see the pause before the level is idle again.
    m->makeupAnimation = {{character_, Anim("girl", "sad"), false}};  // 2 s
  }
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, brush, {cheek});
  AddStep(MakeupStep::MAGGOTS_TWEEZERS, MakeupStepType::DRAG, tweezers, maggots);
  AddStep(MakeupStep::LIPSTICK, MakeupStepType::DRAG, brush, {MakeZone("Lip", {0, -2, 0})});

  PlayToIdle();
  // Reaching IDLE does not start the loop by itself; the cue is given by a frame that runs in that
  // state.
  Step();
  EXPECT_TRUE(Playing("bo_bo")) << "a maggot step lies ahead";
  EXPECT_TRUE(SoundManager::State().listSoundPlaying->at("bo_bo")->loop());
  DragWorkingPointTo(brush, {0, 0, 0});
  Release(brush);
  ASSERT_TRUE(RunUntil([&] { return level_->currentStep == 1 && level_->gameState == GameState::IDLE; }, 6));
  Step();
  EXPECT_TRUE(Playing("bo_bo"));

  // The action (and its cue) starts once the tweezers have landed, 0.5 s after the reach.
  DragWorkingPointTo(tweezers, {0, 2, 0});
  double picked = Now() + 0.5;
  // From the reach this takes about 1.4 s, 0.5 s of glide and 0.9 s of action, which fits the 2 s
  // limit.
  ASSERT_TRUE(RunUntil([&] { return !Playing("bo_bo"); }, 2));
  EXPECT_NEAR(Now() - picked, 0.9, 2.0 / 60);
  // The pick clip and the end of the loop share one moment, so both are measured against the same
  // start.
  ASSERT_EQ(WhenHeard("gap_roi").size(), 1u);
  EXPECT_NEAR(WhenHeard("gap_roi").back() - picked, 0.9, 2.0 / 60);
  ASSERT_TRUE(RunUntilState(GameState::IDLE, 3));
  Step();
  EXPECT_TRUE(Playing("bo_bo")) << "the next idle frame of the maggot step starts it again";

  // The tweezers were not released after the first pick, so they are only moved on here. Reaching
  // the second maggot finishes its zone at once, while its action is still to play.
  MoveWorkingPointTo(tweezers, {2, 2, 0});
  ASSERT_TRUE(maggots[1]->isFinish);
  picked = Now() + 0.5;
  ASSERT_TRUE(RunUntil([&] { return !Playing("bo_bo"); }, 2));
  EXPECT_NEAR(Now() - picked, 0.9, 2.0 / 60);
  Release(tweezers);
  ASSERT_TRUE(RunUntil([&] { return level_->currentStep == 2 && level_->gameState == GameState::IDLE; }, 8));
  // Thirty more frames give the loop the chance to come back, which it would do on an idle frame
  // if a maggot step were still ahead.
  Step(30);
  EXPECT_FALSE(Playing("bo_bo")) << "no maggot step at or after the current one";
  EXPECT_EQ(WhenHeard("gap_roi").size(), 2u);
}

// The rinse is a drag step (the water reaches spots) or a wiping one (it washes the foam off
// where it runs); the water sounds the same in both.
class LevelShowerSoundTest : public LevelSoundsTest, public testing::WithParamInterface<MakeupStepType> {};

// Runs one shower step from its first idle frame into FINAL, once for each kind of step, and
// follows the single looping clip through it.
TEST_P(LevelShowerSoundTest, ShowerWaterRunsFromTheFirstIdleFrameToTheFinal) {
  const bool wipe = GetParam() == MakeupStepType::RESTORE;
  DragDrop* shower = MakeTool("Shower", {3, -3, 0});
  MakeupStepInfo* face = MakeZone("Face", {0, 0, 0}, wipe ? 6 : 0, 3);
  face->ratio = 0.5f;
  AddStep(MakeupStep::FACIAL_SHOWER, GetParam(), shower, {face});
  StartLevel();
  ASSERT_TRUE(RunUntilState(GameState::IDLE));
  // The switch to IDLE is silent; the water starts on the frame after it. The same lag appears at
  // the end, where it still runs when FINAL is reached and stops one frame later.
  EXPECT_FALSE(Playing("xit_nuoc"));
  Step();
  EXPECT_TRUE(Playing("xit_nuoc"));
  EXPECT_TRUE(SoundManager::State().listSoundPlaying->at("xit_nuoc")->loop());
  DragWorkingPointTo(shower, {0, 0, 0});
  EXPECT_EQ(TimesHeard("xit_nuoc"), 1) << "a tracked sound is not restarted while it plays";
  ASSERT_TRUE(RunUntilState(GameState::FINAL, 2));
  EXPECT_TRUE(Playing("xit_nuoc"));
  Step();
  EXPECT_FALSE(Playing("xit_nuoc")) << "stopped when the final starts";
}

INSTANTIATE_TEST_SUITE_P(Rinses, LevelShowerSoundTest, testing::Values(MakeupStepType::DRAG, MakeupStepType::RESTORE));

// The razor's clip does not loop, yet it may be longer than the shaving, so the FINAL cue has to
// stop it.
TEST_F(LevelSoundsTest, TheRazorIsSilencedWhenItsStepEnds) {
  OnlyStep(MakeupStep::RAZOR);
  level_->HandleSound(GameState::ACTION, 0);
  ASSERT_TRUE(Playing("cao_rau"));
  level_->HandleSound(GameState::FINAL, 0);
  EXPECT_FALSE(Playing("cao_rau"));
}

// Both steps are FOUNDATION, whose intro cue is xit_kem_nen, but only the second has a tool intro
// animation. The first must stay silent at its intro and still play its action clip.
TEST_F(LevelSoundsTest, AnIntroSoundNeedsAToolIntroAnimation) {
  DragDrop* bottle = MakeTool("Bottle", {3, -3, 0});
  DragDrop* sponge = MakeTool("Sponge", {-3, -3, 0});
  MakeupStepInfo* cheek = MakeZone("Cheek", {0, 0, 0});
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, sponge, {cheek});
  AddStep(MakeupStep::FOUNDATION, MakeupStepType::DRAG, bottle, {MakeZone("Chin", {0, -2, 0})}).toolIntroAnim =
      Anim("spray_bottle", "action");
  PlayToIdle();
  EXPECT_EQ(TimesHeard("xit_kem_nen"), 0);
  DragWorkingPointTo(sponge, {0, 0, 0});
  EXPECT_EQ(TimesHeard("danh_kem_nen"), 1);
  Release(sponge);
  ASSERT_TRUE(RunUntil([&] { return level_->currentStep == 1 && level_->gameState == GameState::IDLE; }, 6));
  // Exactly one play, although two FOUNDATION intros have passed by now.
  EXPECT_EQ(TimesHeard("xit_kem_nen"), 1);
}

TEST_F(LevelSoundsTest, NothingSoundsWhileTheLevelSetsUp) {
  // The shower is a telling choice because its loop starts in the idle state, so the IDLE request
  // would be heard if the setup flag were ignored.
  OnlyStep(MakeupStep::FACIAL_SHOWER);
  // Set only after OnlyStep, which clears the flag.
  level_->isSetup = true;
  for (GameState s : {GameState::INTRO, GameState::IDLE, GameState::ACTION}) level_->HandleSound(s, 0);
  EXPECT_TRUE(TrackedNow().empty());
}

}  // namespace
