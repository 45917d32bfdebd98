#pragma once
// Which treatment a step of a makeover level is. Most values only pick level content and the
// step's sounds; the level gives a few of them routines of their own.

#include <cstdint>
#include <string_view>

namespace lumora {

enum class MakeupStep : int32_t {
  NONE = -1,  // no step; the default of makeupStepCopy
  FACIAL_FOAM_SPRAY = 0,
  FACIAL_SHOWER = 1,
  PIMPLE_POPPING = 2,
  SPRAY_MASK = 3,
  CLEAR_MASK = 4,
  FOUNDATION = 5,
  EYE_SHADOW = 6,
  EYE_BROWN_LINER = 7,
  MASCARA = 8,
  LIPSTICK = 9,
  BLUSH = 10,
  CUCUMBER = 11,
  LICE_SPRAY = 12,
  RAZOR = 13,
  MAGGOTS_TWEEZERS = 14,
  APPLY_MEDICINE = 15,
  FACEPAINTING = 16,
  EYESLASHES = 17,
  SPRAY_FOUNDATION = 18,
  BOTOX = 19,
  SHAMPPOO = 20,
  COMB = 21,
  SCISSOR = 22,
  CONTACT_LENS = 23,
  LIP_SKIN = 24,
  LIP_BAM = 25,
  CONCEALER = 26,
  CUSHION = 27,
  MAKEUP_REMOVAL = 28,
  BRUSH_TEETH = 29,
  WATER_TOOTHPICK = 30,
  BRACE = 31,
  LIPOSUCTION = 32,
  NOSE = 33,
};

// The value's name as written in level content ("PIMPLE_POPPING"); "" for a value outside the
// list.
std::string_view ToString(MakeupStep step);
// Reads a name or a number ("LIPSTICK", "9"); false and `out` untouched on anything else.
bool TryParse(std::string_view text, MakeupStep& out);

}  // namespace lumora
