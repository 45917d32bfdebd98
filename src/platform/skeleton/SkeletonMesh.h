#pragma once
// Turns a collected pose into world-space triangles, one part per picture, shape fill or
// shape outline, in draw order. This is everything a renderer needs: look the image up under
// assets/images (empty for shapes), multiply nothing further, draw the triangles.

#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/skeleton/Skeleton.h"

namespace engine {

struct SkeletonMeshPart {
  const Slot* slot = nullptr;
  std::string image;               // picture name under assets/images; empty for a shape
  Color color;                     // final colour: pose colour x attachment (or outline) colour
  std::vector<Vector2> positions;  // world
  std::vector<Vector2> uvs;        // pictures: 0..1, v down; empty for shapes
  std::vector<int> indices;        // three per triangle
};

class SkeletonMesh {
 public:
  static void Build(const std::vector<SlotPose>& pose, std::vector<SkeletonMeshPart>& out);
};

}  // namespace engine
