#pragma once
// A 2D affine transform: the world matrix of a bone, and of an attachment drawn on it.
//
//   | a  b  tx |   maps (x, y) to (a*x + b*y + tx, c*x + d*y + ty)
//   | c  d  ty |
//
// Composition reads right to left like the matrices: (parent * local).Apply(p) first applies
// local, then parent.

#include <cmath>

#include "platform/math/Math.h"

namespace engine {

struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  // Translate, then rotate (degrees, counter-clockwise), then scale, as a bone's local pose.
  static Affine2D FromTRS(float x, float y, float rotationDeg, float scaleX, float scaleY) {
    const float r = rotationDeg * kDeg2Rad;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * scaleX, -sn * scaleY, sn * scaleX, cs * scaleY, x, y};
  }

  Affine2D operator*(const Affine2D& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,        c * o.a + d * o.c,
            c * o.b + d * o.d, a * o.tx + b * o.ty + tx, c * o.tx + d * o.ty + ty};
  }
  Vector2 Apply(Vector2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  Vector2 ApplyVector(Vector2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
  Vector2 translation() const { return {tx, ty}; }
  float determinant() const { return a * d - b * c; }
  // Direction of the local x axis, degrees counter-clockwise.
  float rotation() const { return std::atan2(c, a) * kRad2Deg; }
};

}  // namespace engine
