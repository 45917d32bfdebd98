/*
 * Checks how a list of points becomes a ribbon of triangles: storing the points, placing them in
 * the world, and drawing them with varying width, colour and corners. Draw() adds at most one
 * command to the list it is given, with two vertices for each distinct point, one on either side
 * of the line. Points that repeat their neighbour are dropped first, as they give the line no
 * direction.
 */
#include "platform/render/LineRenderer.h"

#include <gtest/gtest.h>

#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

using namespace engine;

class LineRendererTest : public testing_support::EngineTest {
 protected:
  // Created while the fixture is constructed, after its EngineTest base, so each test starts with
  // a fresh line.
  LineRenderer* line_ = GameObject::Create("Line")->AddComponent<LineRenderer>();
};

TEST_F(LineRendererTest, PointsCanBeSetGrownAndReadBackSafely) {
  line_->SetPositionCount(2);
  line_->SetPosition(0, {1, 2, 9});
  line_->SetPosition(1, {3, 4, 9});
  line_->SetPosition(5, {7, 7, 7});  // out of range: ignored
  line_->AddPosition({5, 6, 9});
  EXPECT_EQ(line_->positionCount(), 3);
  EXPECT_EQ(line_->GetPosition(2), (Vector3{5, 6, 9}));
  // Reading outside the range gives a zero vector, just as writing outside it changes nothing.
  EXPECT_EQ(line_->GetPosition(-1), Vector3{});
  line_->SetPositionCount(1);
  EXPECT_EQ(line_->positionCount(), 1);
}

TEST_F(LineRendererTest, AStraightLineIsARibbonOfItsWidthWithColoursAlongIt) {
  line_->SetPositions({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
  line_->startWidth = 0.2f;
  line_->endWidth = 0.6f;
  line_->startColor = {1, 0, 0, 1};
  line_->endColor = {0, 0, 1, 1};
  line_->sortingOrder = 7;
  DrawList list;
  line_->Draw(list);
  ASSERT_EQ(list.commands().size(), 1u);
  const DrawCommand& c = list.commands()[0];
  EXPECT_EQ(c.sortingOrder, 7);
  ASSERT_EQ(c.vertices.size(), 6u);
  EXPECT_EQ(c.indices.size(), 12u);  // two segments, two triangles each
  // Even vertices lie to the left of the line's direction, odd ones to the right, each half the
  // local width away. At the middle point the width is 0.2 + 0.5 * (0.6 - 0.2) = 0.4, so its
  // offset is 0.2.
  EXPECT_NEAR(c.vertices[0].position.y, 0.1f, 1e-5f);
  EXPECT_NEAR(c.vertices[1].position.y, -0.1f, 1e-5f);
  EXPECT_NEAR(c.vertices[2].position.y, 0.2f, 1e-5f);  // halfway: width 0.4
  EXPECT_NEAR(c.vertices[5].position.y, -0.3f, 1e-5f);
  EXPECT_EQ(c.vertices[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(c.vertices[4].color, (Color{0, 0, 1, 1}));
}

TEST_F(LineRendererTest, ARightAngleKeepsItsWidthAtTheCorner) {
  line_->SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  line_->SetWidth(0.2f);
  DrawList list;
  line_->Draw(list);
  const auto& v = list.commands()[0].vertices;
  // The mitre at (1, 0) reaches out to the corners of both 0.2-wide arms.
  EXPECT_NEAR(v[2].position.x, 0.9f, 1e-4f);
  EXPECT_NEAR(v[2].position.y, 0.1f, 1e-4f);
  EXPECT_NEAR(v[3].position.x, 1.1f, 1e-4f);
  EXPECT_NEAR(v[3].position.y, -0.1f, 1e-4f);
}

TEST_F(LineRendererTest, LocalPointsFollowTheTransform) {
  line_->useWorldSpace = false;
  line_->transform()->SetPosition({10, 0, 0});
  line_->transform()->SetLocalScale({2, 2, 1});
  line_->SetPositions({{0, 0, 0}, {1, 0, 0}});
  const auto pts = line_->WorldPoints();
  // Scale comes before position: 1 * 2 + 10 = 12.
  EXPECT_EQ(pts[1], (Vector2{12, 0}));
}

TEST_F(LineRendererTest, RepeatedPointsAndSinglePointsDrawNothingBroken) {
  DrawList list;
  line_->SetPositions({{1, 1, 0}, {1, 1, 0}});  // a tap: two equal points
  line_->Draw(list);
  EXPECT_TRUE(list.commands().empty());
  line_->SetPositions({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}});  // a finger held still
  line_->Draw(list);
  ASSERT_EQ(list.commands().size(), 1u);
  // The four points collapse to two distinct ones, leaving two vertices at each end.
  EXPECT_EQ(list.commands()[0].vertices.size(), 4u);
}
