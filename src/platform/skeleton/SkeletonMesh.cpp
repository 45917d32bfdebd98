/*
 * Converts collected slot poses into drawable parts, appending to the caller's list without
 * clearing it. A picture becomes one textured quad, while a shape yields its fill and then its
 * outline, so the outline draws over the fill.
 */
#include "platform/skeleton/SkeletonMesh.h"

namespace engine {

namespace {

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void AddShape(const SlotPose& pose, const ShapeMesh& mesh, Color color, std::vector<SkeletonMeshPart>& out) {
  // A shape without a fill or an outline adds no part for it.
  if (mesh.empty()) return;
  SkeletonMeshPart part;
  part.slot = pose.slot;
  part.color = Multiply(pose.color, color);
  part.positions.reserve(mesh.points.size());
  for (const Vector2& p : mesh.points) part.positions.push_back(pose.world.Apply(p));
  part.indices = mesh.indices;
  out.push_back(std::move(part));
}

}  // namespace

void SkeletonMesh::Build(const std::vector<SlotPose>& pose, std::vector<SkeletonMeshPart>& out) {
  for (const SlotPose& p : pose) {
    const Attachment& a = *p.attachment;
    if (a.isPicture()) {
      SkeletonMeshPart part;
      part.slot = p.slot;
      part.image = a.image;
      part.color = Multiply(p.color, a.color);
      Vector2 corners[4];
      a.PictureCorners(corners);
      for (const Vector2& c : corners) part.positions.push_back(p.world.Apply(c));
      // These pair with the corners by position, and v runs downward, so corner 0 takes the
      // image's bottom left.
      part.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      part.indices = {0, 1, 2, 0, 2, 3};
      out.push_back(std::move(part));
      continue;
    }
    AddShape(p, a.fill, a.color, out);
    AddShape(p, a.outline, a.outlineColor, out);
  }
}

}  // namespace engine
