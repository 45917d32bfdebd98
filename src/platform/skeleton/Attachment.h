#pragma once
// What a slot shows: a picture from assets/images or a vector shape. Attachments are part of
// the loaded skeleton data and never change; slots point at them.
//
// Every attachment has its own frame on the slot's bone: `offset` (x, y, rotation) places its
// centre. Pictures are `width` x `height` world units centred on that point. Shapes are
// tessellated once at load into triangles in the attachment's frame, so a renderer only has to
// transform the points and draw the triangles: `fill` first, then `outline` on top.

#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/skeleton/Affine2D.h"

namespace engine {

enum class AttachmentType {
  Picture,      // an image of assets/images, drawn as a quad
  Polygon,      // a closed outline given point by point (convex or not)
  Ellipse,      // width x height
  RoundedRect,  // width x height with corner `radius`
  Line,         // an open polyline of `thickness`
  Arc,          // part of a width x height ellipse from `fromAngle` to `toAngle`, of `thickness`
};

// Triangles in the attachment's frame: three indices into `points` per triangle.
struct ShapeMesh {
  std::vector<Vector2> points;
  std::vector<int> indices;
  bool empty() const { return indices.empty(); }
};

struct Attachment {
  std::string name;
  AttachmentType type = AttachmentType::Picture;

  // Placement on the bone.
  float x = 0, y = 0, rotation = 0;
  Affine2D offset;  // FromTRS(x, y, rotation, 1, 1)

  // Size: the picture's quad, the ellipse's or rectangle's box, the arc's ellipse.
  float width = 0, height = 0;
  Color color = Color::White();  // picture tint, or shape fill / stroke colour

  // Picture.
  std::string image;  // name under assets/images, without extension

  // Shapes.
  float radius = 0;                  // RoundedRect corner
  float thickness = 0;               // Line and Arc stroke width
  float fromAngle = 0, toAngle = 0;  // Arc, degrees counter-clockwise from +x
  std::vector<Vector2> points;       // Polygon outline or Line points, as written
  bool hasOutline = false;           // closed shapes only
  Color outlineColor = Color::Black();
  float outlineWidth = 0;

  // Built at load for shapes (empty for pictures).
  ShapeMesh fill;     // the shape itself (the stroke for Line and Arc), in `color`
  ShapeMesh outline;  // the outline band centred on the edge, in `outlineColor`

  bool isPicture() const { return type == AttachmentType::Picture; }
  // The picture's corners in the attachment's frame: bottom-left, bottom-right, top-right,
  // top-left (uv (0,1), (1,1), (1,0), (0,0) with v down).
  void PictureCorners(Vector2 out[4]) const;
  // Fills `fill` and `outline` from the shape fields. Returns false when the shape has no area
  // (fewer than three points, zero size); the loader reports that.
  bool BuildMeshes();
};

// --- Geometry helpers (used by BuildMeshes; public so tools and tests can reach them) ---
namespace shape {
// Counter-clockwise points of an ellipse, a rounded rectangle, or an elliptic arc (open).
std::vector<Vector2> Ellipse(float width, float height, int segments = 48);
std::vector<Vector2> RoundedRect(float width, float height, float radius, int cornerSegments = 8);
std::vector<Vector2> Arc(float width, float height, float fromDeg, float toDeg, int segments = 32);
// Signed area (positive when counter-clockwise).
float SignedArea(const std::vector<Vector2>& polygon);
// Triangles of a simple polygon (ear clipping); a fan for a polygon that has none left.
std::vector<int> Triangulate(const std::vector<Vector2>& polygon);
// A band `width` wide centred on the polyline (closed: the last point joins the first).
ShapeMesh Stroke(const std::vector<Vector2>& points, float width, bool closed);
}  // namespace shape

}  // namespace engine
