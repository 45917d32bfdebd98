/*
 * Parses hex colours and implements the quaternion arithmetic behind rotations. Euler angles
 * become three axis turns multiplied together, and ToEuler takes the product apart again for the
 * same order, so a change to the order in one needs the matching change in the other.
 */
#include "platform/math/Math.h"

#include <cstdio>
#include <cstring>

namespace engine {

bool Color::FromHex(const char* text, Color& out) {
  if (!text || text[0] != '#') return false;
  const size_t n = std::strlen(text + 1);
  if (n != 6 && n != 8) return false;
  // Alpha starts at 255, so six digits give an opaque colour: "#ff8000" becomes 255, 128, 0, 255
  // before the division.
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < n / 2; ++i) {
    char pair[3] = {text[1 + i * 2], text[2 + i * 2], 0};
    char* end = nullptr;
    const long c = std::strtol(pair, &end, 16);
    if (end != pair + 2) return false;
    v[i] = static_cast<unsigned>(c);
  }
  out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
  return true;
}

// The axis must have length 1 for a unit result. A 90 degree turn about z uses h = 45 degrees and
// gives about (0, 0, 0.707, 0.707).
static Quaternion AxisAngle(float ax, float ay, float az, float deg) {
  const float h = deg * kDeg2Rad * 0.5f;
  const float s = std::sin(h);
  return {ax * s, ay * s, az * s, std::cos(h)};
}

Quaternion Quaternion::Euler(Vector3 d) {
  // Rotation order z, x, y: q = qy * qx * qz.
  return AxisAngle(0, 1, 0, d.y) * AxisAngle(1, 0, 0, d.x) * AxisAngle(0, 0, 1, d.z);
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
  // No turn (most transforms, the whole HUD): the steps below would give v itself.
  if (x == 0 && y == 0 && z == 0) return v;
  // v' = v + 2w(q x v) + 2 q x (q x v)
  const Vector3 q{x, y, z};
  auto cross = [](Vector3 a, Vector3 b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  const Vector3 t = cross(q, v) * 2.0f;
  return v + t * w + cross(q, t);
}

static float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // Adding 360 to a tiny negative angle can round to 360 itself; this cutoff keeps the result
  // below 360 and reports near-full turns as 0.
  if (r >= 359.9995f) r = 0;
  return r;
}

Vector3 Quaternion::ToEuler() const {
  // Inverse of Euler() for the z-x-y order.
  const float sinx = 2.0f * (w * x - y * z);
  Vector3 e;
  // Near x = ±90 degrees the y and z turns share an axis and cannot be told apart, so z is set to
  // 0 and y takes the whole remaining turn. The branch also keeps asin away from inputs that
  // rounding has pushed past 1.
  if (std::fabs(sinx) >= 0.9999f) {
    e.x = std::copysign(90.0f, sinx);
    e.y = std::atan2(2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * kRad2Deg * -1.0f;
    e.z = 0;
  } else {
    e.x = std::asin(sinx) * kRad2Deg;
    e.y = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRad2Deg;
    e.z = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRad2Deg;
  }
  return {Wrap360(e.x), Wrap360(e.y), Wrap360(e.z)};
}

}  // namespace engine
