#pragma once
// A tween on one value reached through a getter and a setter (float, Vector2, Vector3, Color),
// the rotation tweener on Euler angles, and the shake.

#include <cmath>
#include <functional>
#include <vector>

#include "platform/math/Math.h"
#include "platform/tween/detail/TweenCore.h"

namespace engine::detail {

// start + change × k, for each value kind.
inline float Combine(float s, float c, float k) { return s + c * k; }
inline Vector2 Combine(Vector2 s, Vector2 c, float k) { return s + c * k; }
inline Vector3 Combine(Vector3 s, Vector3 c, float k) { return s + c * k; }
inline Color Combine(Color s, Color c, float k) { return {s.r + c.r * k, s.g + c.g * k, s.b + c.b * k, s.a + c.a * k}; }
inline float Difference(float a, float b) { return a - b; }
inline Vector2 Difference(Vector2 a, Vector2 b) { return a - b; }
inline Vector3 Difference(Vector3 a, Vector3 b) { return a - b; }
inline Color Difference(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
inline float Sum(float a, float b) { return a + b; }
inline Vector2 Sum(Vector2 a, Vector2 b) { return a + b; }
inline Vector3 Sum(Vector3 a, Vector3 b) { return a + b; }
inline Color Sum(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

template <class T>
class TweenerCore : public TweenCore {
 public:
  using TweenCore::TweenCore;

  // Hot first: the setter and the values every step uses.
  std::function<void(const T&)> setter;
  T startValue{};
  T change{};
  T endValue{};  // as given; made absolute at startup when relative
  std::function<T()> getter;

  bool MakeFrom(bool fromRelative) override {
    if (!Fresh() || !getter || !setter || TargetGone()) return false;
    const T current = getter();
    startValue = fromRelative ? Sum(current, endValue) : endValue;
    endValue = current;
    fromSet_ = true;
    setter(startValue);
    return true;
  }

  void Release() override {
    TweenCore::Release();
    getter = nullptr;
    setter = nullptr;
  }

 protected:
  bool Startup() override {
    if (TargetGone() || !getter || !setter) return false;
    if (!fromSet_) {
      startValue = getter();
      if (relative) endValue = Sum(startValue, endValue);
    }
    AdjustEnd();
    change = Difference(endValue, startValue);
    return true;
  }

  // Last word on the end value once the start is known (rotation takes the short way round).
  virtual void AdjustEnd() {}

  void Render(double, double, Split s, bool) override {
    if (TargetGone()) {
      lost = true;
      return;
    }
    float frac = duration > 0 ? static_cast<float>(s.local / duration) : 1.0f;
    if (Backwards(s.loop)) frac = 1.0f - frac;
    const float base = loopType == LoopType::Incremental ? static_cast<float>(s.loop) : 0.0f;
    setter(Combine(startValue, change, base + EaseValue(ease, frac)));
  }

 private:
  bool fromSet_ = false;
};

// Euler angles in degrees. `shortest` takes each axis the short way round (never more than
// 180°); otherwise the end is used as given, so -360 turns once (past 360 is allowed).
class RotateCore final : public TweenerCore<Vector3> {
 public:
  using TweenerCore<Vector3>::TweenerCore;
  bool shortest = true;

 protected:
  void AdjustEnd() override {
    if (!shortest || relative) return;
    auto shortWay = [](float from, float to) {
      float d = std::fmod(to - from, 360.0f);
      if (d > 180.0f) d -= 360.0f;
      if (d <= -180.0f) d += 360.0f;
      return from + d;
    };
    endValue = {shortWay(startValue.x, endValue.x), shortWay(startValue.y, endValue.y),
                shortWay(startValue.z, endValue.z)};
  }
};

// Shakes a Vector3 around the value it had when the shake started and returns it there. The
// path is vibrato × duration legs (at least two) between random offsets; each offset turns
// away from the last by 180° ± `randomness` degrees and, with `fadeOut`, shrinks towards the end.
class ShakeCore final : public TweenCore {
 public:
  using TweenCore::TweenCore;

  std::function<Vector3()> getter;
  std::function<void(const Vector3&)> setter;
  Vector3 strength{1, 1, 0};
  int vibrato = 10;
  float randomness = 90;
  bool fadeOut = true;

  const std::vector<Vector3>& offsets() const { return offsets_; }

  void Release() override {
    TweenCore::Release();
    getter = nullptr;
    setter = nullptr;
  }

 protected:
  bool Startup() override;
  void Render(double prev, double to, Split at, bool callbacks) override;

 private:
  Vector3 origin_{};
  std::vector<Vector3> offsets_;  // the last one is zero: the shake ends where it began
};

}  // namespace engine::detail
