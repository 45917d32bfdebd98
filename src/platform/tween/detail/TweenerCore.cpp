#include "platform/tween/detail/TweenerCore.h"

#include <algorithm>
#include <cmath>

#include "platform/tween/TweenManager.h"

namespace engine::detail {

bool ShakeCore::Startup() {
  if (TargetGone() || !getter || !setter) return false;
  origin_ = getter();
  const int legs = std::max(2, static_cast<int>(static_cast<float>(vibrato) * static_cast<float>(duration)));
  auto random = [this](float lo, float hi) { return manager ? manager->RandomRange(lo, hi) : (lo + hi) * 0.5f; };
  offsets_.assign(static_cast<size_t>(legs), Vector3{});
  // Two headings: one in the plane (x, y) and one for depth, each swinging back past the last
  // one by 180° ± randomness, so the shake keeps changing side.
  float heading = random(0, 360);
  float depth = random(0, 360);
  for (int i = 0; i < legs - 1; ++i) {
    if (i > 0) {
      heading = heading - 180.0f + random(-randomness, randomness);
      depth = depth - 180.0f + random(-randomness, randomness);
    }
    const float fade = fadeOut ? static_cast<float>(legs - i) / static_cast<float>(legs) : 1.0f;
    const Vector3 dir{std::cos(heading * kDeg2Rad), std::sin(heading * kDeg2Rad), std::sin(depth * kDeg2Rad)};
    offsets_[static_cast<size_t>(i)] = Vector3::Scale(dir, strength) * fade;
  }
  return true;
}

void ShakeCore::Render(double, double, Split s, bool) {
  if (TargetGone()) {
    lost = true;
    return;
  }
  if (offsets_.empty()) return;  // never started (a silent rewind before the first step)
  const float frac = duration > 0 ? static_cast<float>(s.local / duration) : 1.0f;
  const float along = EaseValue(ease, frac) * static_cast<float>(offsets_.size());
  const size_t leg = std::min(static_cast<size_t>(std::max(0.0f, along)), offsets_.size() - 1);
  const Vector3 from = leg == 0 ? Vector3{} : offsets_[leg - 1];
  const float t = std::clamp(along - static_cast<float>(leg), 0.0f, 1.0f);
  setter(origin_ + Vector3::Lerp(from, offsets_[leg], t));
}

}  // namespace engine::detail
