// The sound cues of a step: what the tool's arrival, the work itself and the waiting time
// sound like for each treatment. Every clip is a tracked sound, so cues requested every frame
// or on every progress change never stack.
#include <string>
#include <string_view>

#include "audio/SoundManager.h"
#include "makeup/LevelMakeUp.h"
#include "platform/tween/Tweens.h"

namespace lumora {

namespace {

constexpr float kMaggotPick = 0.9f;  // the tweezers close on the maggot this late

void Once(const std::string& clip) { SoundManager::PlayBattle(clip, false); }

// Plays `clip` once, `seconds` of real time from now. Not tied to the level: a popping
// sequence that has begun finishes even when the step or the level is over.
void OnceLater(float seconds, std::string clip) {
  engine::Tweens::DelayedCall(seconds, [clip = std::move(clip)] { Once(clip); });
}

std::string_view IntroClip(MakeupStep step) {
  switch (step) {
    case MakeupStep::SPRAY_MASK:
      return "ngoay_mat_na_trong_bat";
    case MakeupStep::FOUNDATION:
      return "xit_kem_nen";
    case MakeupStep::EYE_SHADOW:
    case MakeupStep::BLUSH:
      return "co_danh_mat_1";
    case MakeupStep::MASCARA:
      return "rut_mascara_ra_khoi_lo";
    case MakeupStep::APPLY_MEDICINE:
      return "mo_nap_lo_thuoc";
    case MakeupStep::BOTOX:
      return "kim_tiem_intro";
    case MakeupStep::MAKEUP_REMOVAL:
      return "do_nuoc_tay_trang";
    case MakeupStep::BRUSH_TEETH:
      return "bop_kem_danh_rang";
    default:
      return {};
  }
}

// The one clip an action plays at once; empty for the treatments that play nothing or have a
// rule of their own (pimples, maggots).
std::string_view ActionClip(MakeupStep step) {
  switch (step) {
    case MakeupStep::FACIAL_FOAM_SPRAY:
      return "xit_bot_rua_mat";
    case MakeupStep::SPRAY_MASK:
    case MakeupStep::CONCEALER:
    case MakeupStep::CUSHION:
      return "quet_mat_na_len_mat";
    case MakeupStep::CLEAR_MASK:
      return "bot_bien_lau_mat";
    case MakeupStep::FOUNDATION:
      return "danh_kem_nen";
    case MakeupStep::EYE_SHADOW:
      return "danh_mat_2";
    case MakeupStep::EYE_BROWN_LINER:
      return "ke_long_may";
    case MakeupStep::MASCARA:
      return "chuot_mascara";
    case MakeupStep::LIPSTICK:
    case MakeupStep::LIP_BAM:
      return "danh_son";
    case MakeupStep::BLUSH:
      return "danh_ma";
    case MakeupStep::CUCUMBER:
      return "dem_nguoc_3s";
    case MakeupStep::LICE_SPRAY:
      return "xit_ran";
    case MakeupStep::RAZOR:
      return "cao_rau";
    case MakeupStep::APPLY_MEDICINE:
      return "boi_thuoc";
    case MakeupStep::SPRAY_FOUNDATION:
    case MakeupStep::SHAMPPOO:
      return "xit_kem_nen";
    case MakeupStep::BOTOX:
    case MakeupStep::LIPOSUCTION:
      return "tiem_botox";
    case MakeupStep::COMB:
      return "xoa_bot_goi_dau";
    case MakeupStep::SCISSOR:
      return "keo_cat_toc";
    case MakeupStep::CONTACT_LENS:
      return "deo_contact_lens";
    case MakeupStep::LIP_SKIN:
      return "giat_da_chet";
    case MakeupStep::MAKEUP_REMOVAL:
      return "tay_trang";
    case MakeupStep::BRUSH_TEETH:
      return "danh_rang";
    case MakeupStep::WATER_TOOTHPICK:
      return "tam_nuoc";
    case MakeupStep::BRACE:
      return "nieng_thanh_cong";
    default:
      return {};  // FACIAL_SHOWER (its loop runs while idle), FACEPAINTING, EYESLASHES, NOSE, NONE
  }
}

// Popping: the poke now, the burst 2 s later; variant 1 pops twice, variant 2 bursts harder.
void PimpleAction(int32_t type) {
  switch (type) {
    case 0:
      Once("choc_mun");
      OnceLater(2.0f, "nan_mun");
      break;
    case 1:
      Once("choc_mun");
      OnceLater(2.0f, "nan_mun");
      OnceLater(4.5f, "choc_mun");
      OnceLater(6.5f, "nan_mun");
      break;
    case 2:
      Once("choc_mun");
      OnceLater(2.0f, "vo_mun");
      break;
    default:
      break;
  }
}

}  // namespace

void LevelMakeUp::HandleSound(GameState state, int32_t type) {
  if (isSetup) return;
  const MakeupStepData* step = CurrentStepData();
  if (!step) return;
  const MakeupStep treatment = step->makeupStep;
  switch (state) {
    case GameState::INTRO:
      if (const std::string_view clip = IntroClip(treatment); !clip.empty()) Once(std::string(clip));
      break;
    case GameState::IDLE:
      if (treatment == MakeupStep::FACIAL_SHOWER) SoundManager::PlayBattle("xit_nuoc", true);
      for (size_t i = static_cast<size_t>(currentStep); i < stepDatas.size(); ++i) {
        if (stepDatas[i].makeupStep == MakeupStep::MAGGOTS_TWEEZERS) {
          SoundManager::PlayBattle("bo_bo", true);  // the maggots crawl until the last is picked
          break;
        }
      }
      break;
    case GameState::ACTION:
      if (treatment == MakeupStep::PIMPLE_POPPING) {
        PimpleAction(type);
      } else if (treatment == MakeupStep::MAGGOTS_TWEEZERS) {
        engine::Tweens::DelayedCall(kMaggotPick, [] {
          Once("gap_roi");
          SoundManager::StopBattle("bo_bo");
        });
      } else if (const std::string_view clip = ActionClip(treatment); !clip.empty()) {
        Once(std::string(clip));
      }
      break;
    case GameState::FINAL:
      if (treatment == MakeupStep::RAZOR) SoundManager::StopBattle("cao_rau");
      if (treatment == MakeupStep::FACIAL_SHOWER) SoundManager::StopBattle("xit_nuoc");
      break;
    default:
      break;
  }
}

}  // namespace lumora
