/*
 * Multiplies vectors axis by axis: (1, 2, 3) by (2, 3, 4) gives the vector (2, 6, 12), not a sum.
 */
#include "ui/VectorExtend.h"

namespace lumora {

engine::Vector3 VectorExtend::Multi(engine::Vector3 a, engine::Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

engine::Vector3 VectorExtend::Multi(engine::Vector3 a, float x, float y, float z) { return Multi(a, {x, y, z}); }

engine::Vector2 VectorExtend::Multi(engine::Vector2 a, engine::Vector2 b) { return {a.x * b.x, a.y * b.y}; }

}  // namespace lumora
