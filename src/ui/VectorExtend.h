/*
 * Scales each axis by its own factor through stateless static overloads that return the product as
 * a new vector.
 */
#pragma once
// Component-wise products of vectors.

#include "platform/math/Math.h"

namespace lumora {

class VectorExtend {
 public:
  static engine::Vector3 Multi(engine::Vector3 a, engine::Vector3 b);
  static engine::Vector3 Multi(engine::Vector3 a, float x, float y, float z);
  static engine::Vector2 Multi(engine::Vector2 a, engine::Vector2 b);
};

}  // namespace lumora
