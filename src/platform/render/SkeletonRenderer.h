#pragma once
// Draws the pose of the skeleton on the same object (SkeletonAnimation): each slot that shows
// something, in draw order, as its picture (assets/images/<name>.png) or its vector shape
// (fill, then outline), tinted by the pose. All parts share this renderer's sorting layer and
// order, so a skeleton sorts against sprites as one piece.
//
// A picture that is missing or broken is replaced by the first picture of the skeleton's list
// that loads, with one warning naming the picture that was missing; without any the part is
// left out.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/scene/Object.h"
#include "platform/skeleton/SkeletonMesh.h"

namespace engine {

class Image;
class SkeletonComponent;
class SlotFollower;

class SkeletonRenderer : public Renderer {
 public:
  void Draw(DrawList& out) const override;
  std::string TypeName() const override { return "SkeletonRenderer"; }

  // Objects drawn inside this skeleton's draw order, each right after its slot (SlotFollower).
  void AddGuest(SlotFollower* guest);
  void RemoveGuest(SlotFollower* guest);

  // Appends mesh parts as draw commands (also for a canvas that draws a SkeletonGraphic in
  // screen space). `pictures` turns a picture name into its image; null skips the part.
  template <class PictureFn>
  static void AppendParts(const std::vector<SkeletonMeshPart>& parts, DrawList& out, bool screenSpace, int layer,
                          int order, PictureFn&& pictures);
  template <class PictureFn>
  static void AppendPart(const SkeletonMeshPart& part, DrawList& out, bool screenSpace, int layer, int order,
                         PictureFn&& pictures);

 private:
  // The image of a picture name, cached; falls back as described above.
  std::shared_ptr<const Image> Picture(const std::string& name, const SkeletonComponent& owner) const;

  mutable std::map<std::string, std::shared_ptr<const Image>> pictures_;
  mutable std::vector<SkeletonMeshPart> parts_;  // reused every frame
  mutable std::vector<SlotPose> pose_;
  std::vector<Ref<SlotFollower>> guests_;
};

template <class PictureFn>
void SkeletonRenderer::AppendParts(const std::vector<SkeletonMeshPart>& parts, DrawList& out, bool screenSpace,
                                   int layer, int order, PictureFn&& pictures) {
  for (const SkeletonMeshPart& part : parts) AppendPart(part, out, screenSpace, layer, order, pictures);
}

template <class PictureFn>
void SkeletonRenderer::AppendPart(const SkeletonMeshPart& part, DrawList& out, bool screenSpace, int layer, int order,
                                  PictureFn&& pictures) {
  if (part.color.a <= 0 || part.indices.empty()) return;
  DrawCommand c;
  c.kind = DrawCommand::Kind::Triangles;
  c.screenSpace = screenSpace;
  c.sortingLayer = layer;
  c.sortingOrder = order;
  if (!part.image.empty()) {
    c.texture = pictures(part.image);
    if (!c.texture) return;
  }
  c.vertices.reserve(part.positions.size());
  for (size_t i = 0; i < part.positions.size(); ++i) {
    const Vector2 uv = i < part.uvs.size() ? part.uvs[i] : Vector2{};
    c.vertices.push_back({part.positions[i], part.color, uv});
  }
  c.indices = part.indices;
  out.Add(std::move(c));
}

}  // namespace engine
