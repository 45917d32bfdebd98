#pragma once
// Easing curves for tweens: a normalised time in [0, 1] in, a normalised progress out (0 at the
// start, 1 at the end; Back and Elastic overshoot in between).
//
//   EaseValue(Ease::OutCubic, 0.5f)  // 0.875
//
// The curves are the classic Penner set, evaluated through tweeny's easing functors; both ends
// are pinned (EaseValue(e, 0) == 0 and EaseValue(e, 1) == 1 for every curve) so a finished
// tween always sits exactly on its end value.

namespace engine {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// The ease of a tween that was given none ("the tween package's default"): out quadratic,
// fast at the start and settling gently, the usual choice for moves, fades and zooms.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Progress of `ease` at normalised time `t`; `t` is clamped to [0, 1].
float EaseValue(Ease ease, float t);

// "OutCubic" and so on; "?" for a value outside the enumeration.
const char* EaseName(Ease ease);

}  // namespace engine
