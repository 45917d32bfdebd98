// Keyframe interpolation, bone world transforms and shape tessellation.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/skeleton/Animation.h"
#include "platform/skeleton/Attachment.h"
#include "platform/skeleton/Skeleton.h"
#include "platform/skeleton/TestSkeletons.h"

using namespace engine;

namespace {

// Apply maps the fraction of time between two keys to the fraction of the value change. A stepped
// curve stays at 0 until the fraction reaches 1.
TEST(Curve, EasesBetweenKeysAndKeepsTheEnds) {
  EXPECT_FLOAT_EQ(Curve::Linear().Apply(0.25f), 0.25f);
  EXPECT_FLOAT_EQ(Curve::Stepped().Apply(0.99f), 0.0f);
  EXPECT_FLOAT_EQ(Curve::Stepped().Apply(1.0f), 1.0f);
  // The four numbers are the two inner control points; the curve runs from (0, 0) to (1, 1). Apply
  // has to find the point with the given x before it can return y.
  const Curve easeIn = Curve::Bezier(0.42f, 0, 1, 1);
  const Curve easeOut = Curve::Bezier(0, 0, 0.58f, 1);
  EXPECT_NEAR(easeIn.Apply(0), 0, 1e-4);
  EXPECT_NEAR(easeIn.Apply(1), 1, 1e-4);
  EXPECT_LT(easeIn.Apply(0.5f), 0.4f) << "slow start";
  EXPECT_GT(easeOut.Apply(0.5f), 0.6f) << "fast start";
  // A Bezier on the diagonal is linear: the x solve is right, not just monotonic.
  EXPECT_NEAR(Curve::Bezier(1.0f / 3, 1.0f / 3, 2.0f / 3, 2.0f / 3).Apply(0.3f), 0.3f, 1e-4);
}

TEST(Timeline, SamplesHoldBeforeFirstAndAfterLastKey) {
  // A key's curve shapes the stretch that starts at that key. At t=2 the linear stretch from 1 to
  // 3 is half done, giving 10 + 0.5 * 20 = 20; the stepped stretch from 3 keeps 30 at 3.9 and
  // drops to 0 at 4.
  const std::vector<FloatKey> keys = {{1, 10, Curve::Linear()}, {3, 30, Curve::Stepped()}, {4, 0, Curve::Linear()}};
  struct Case {
    float time, value;
  } cases[] = {{0, 10}, {1, 10}, {2, 20}, {2.5f, 25}, {3, 30}, {3.9f, 30}, {4, 0}, {9, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Animation::Sample(keys, c.time), c.value) << "t=" << c.time;

  // Unlike numbers, names have no value before the first key: null means nothing is keyed yet,
  // while an empty name is a key that clears the slot. Callers must tell the two apart.
  const std::vector<AttachmentKey> names = {{0.5f, "a"}, {1, ""}};
  EXPECT_EQ(Animation::Sample(names, 0.2f), nullptr);
  EXPECT_EQ(*Animation::Sample(names, 0.7f), "a");
  EXPECT_EQ(*Animation::Sample(names, 1.0f), "");

  // The braces give the default curve, which has to be linear for the halfway colour to be one
  // half.
  const std::vector<ColorKey> colors = {{0, Color(1, 1, 1, 1), {}}, {1, Color(0, 0, 0, 0), {}}};
  EXPECT_EQ(Animation::Sample(colors, 0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(Timeline, KeysAreOffsetsFromTheSetupPose) {
  auto data = testing_support::ArmSkeleton();
  Skeleton s(data);
  // Move's keys are added to the setup x of the root, giving 2 after one second.
  data->FindAnimation("move")->Apply(s, 1);
  EXPECT_FLOAT_EQ(s.FindBone("root")->x, 2);
  data->FindAnimation("turn")->Apply(s, 0.25f);
  EXPECT_FLOAT_EQ(s.FindBone("arm")->rotation, 90) << "stepped: setup 90 + key 0 until the next key";
  // The key at 0.5 adds 90 to the setup rotation of 90.
  data->FindAnimation("turn")->Apply(s, 0.5f);
  EXPECT_FLOAT_EQ(s.FindBone("arm")->rotation, 180);

  data->FindAnimation("blink")->Apply(s, 0.25f);
  EXPECT_EQ(s.FindSlot("hand")->attachment->name, "star");
  EXPECT_EQ(s.FindSlot("hand")->color, Color(0.75f, 0.75f, 0.75f, 0.75f));
  // The cleared slot holds a null attachment, so code reading its name must check first.
  data->FindAnimation("blink")->Apply(s, 0.5f);
  EXPECT_EQ(s.FindSlot("hand")->attachment, nullptr);
}

TEST(Skeleton, WorldTransformsComposeParentRotationAndScale) {
  auto data = testing_support::ArmSkeleton();
  Skeleton s(data);
  s.UpdateWorldTransform();
  // arm at (1, 0) turned 90: its x axis points up, so the hand sits 2 above it.
  const Bone& hand = *s.FindBone("hand");
  EXPECT_NEAR(hand.worldX(), 1, 1e-5);
  EXPECT_NEAR(hand.worldY(), 2, 1e-5);
  EXPECT_NEAR(hand.world.rotation(), 90, 1e-4);
  // The hand's scaleX 2 stretches along the arm (world y).
  const Vector2 p = hand.world.Apply({1, 0});
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 4, 1e-5);

  // Moving or flipping the skeleton changes no bone until UpdateWorldTransform runs again. The
  // hand's x of 1 is mirrored to -1 and shifted by 10, giving 9; y is untouched.
  s.x = 10;
  s.scaleX = -1;  // flipped
  s.UpdateWorldTransform();
  EXPECT_NEAR(s.FindBone("hand")->worldX(), 9, 1e-5);
  EXPECT_NEAR(s.FindBone("hand")->worldY(), 2, 1e-5);
}

// Each triangle's area is made positive before adding, so overlaps and spills raise the sum
// instead of cancelling out. That makes equality with the outline's area a strict test of
// coverage.
float TriangleArea(const ShapeMesh& m) {
  float area = 0;
  // Written as i + 2 < size so that an empty list ends at once; size - 2 would wrap around, being
  // unsigned.
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vector2 a = m.points[static_cast<size_t>(m.indices[i])], b = m.points[static_cast<size_t>(m.indices[i + 1])],
                  c = m.points[static_cast<size_t>(m.indices[i + 2])];
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
  }
  return area;
}

TEST(Shapes, FillTrianglesCoverConcaveAndClockwiseOutlinesExactly) {
  // A concave star and an L, one of them clockwise: ear clipping must cover exactly the area
  // (a fan from the first point would spill outside the L's notch).
  const std::vector<Vector2> star = {{0, 1},  {0.3f, 0.3f},   {1, 0},  {0.3f, -0.3f},
                                     {0, -1}, {-0.3f, -0.3f}, {-1, 0}, {-0.3f, 0.3f}};
  const std::vector<Vector2> lShapeClockwise = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
  for (const auto& poly : {star, lShapeClockwise}) {
    ShapeMesh m{poly, shape::Triangulate(poly)};
    // A simple outline of n points splits into n - 2 triangles: 6 for the star and 4 for the L.
    EXPECT_EQ(m.indices.size(), (poly.size() - 2) * 3);
    // SignedArea takes its sign from the winding, so only its size is compared; for the L that is
    // 3.
    EXPECT_NEAR(TriangleArea(m), std::fabs(shape::SignedArea(poly)), 1e-4);
  }
}

TEST(Shapes, EllipsesRectsAndStrokesHaveTheAreaTheyShould) {
  Attachment e;
  e.type = AttachmentType::Ellipse;
  e.width = 2;
  e.height = 1;
  e.hasOutline = true;
  e.outlineWidth = 0.1f;
  // The meshes are built from the fields as they stand now, so the type, size and outline have to
  // be set first.
  ASSERT_TRUE(e.BuildMeshes());
  // Half of the width and height, 1 and 0.5, are the semi-axes.
  EXPECT_NEAR(TriangleArea(e.fill), kPi * 1 * 0.5f, 0.01f);
  EXPECT_NEAR(TriangleArea(e.outline), 0.1f * 4.84f, 0.03f) << "band = width x perimeter";

  Attachment r;
  r.type = AttachmentType::RoundedRect;
  r.width = 2;
  r.height = 2;
  r.radius = 5;  // clamped to half the side: a circle
  ASSERT_TRUE(r.BuildMeshes());
  // A circle of radius 1 drawn with 32 sides has an area of about 3.121, some 0.02 below pi, which
  // the tolerance of 0.03 allows.
  EXPECT_NEAR(TriangleArea(r.fill), kPi, 0.03f);  // 32 sides inscribed

  Attachment line;
  line.type = AttachmentType::Line;
  line.points = {{0, 0}, {2, 0}, {2, 2}};
  line.thickness = 0.2f;
  ASSERT_TRUE(line.BuildMeshes());
  // The centre line is 2 + 2 = 4 long, so the area is 0.8. At the corner the mitre adds outside
  // exactly what it takes away inside.
  EXPECT_NEAR(TriangleArea(line.fill), 0.2f * 4, 1e-4) << "a mitred corner neither gaps nor doubles";
}

}  // namespace
