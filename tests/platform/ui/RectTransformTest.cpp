/*
 * Checks how anchors, pivot, anchoredPosition and sizeDelta become a size, a position and screen
 * corners, and how these follow a resized parent, scale and rotation. Sizes, rectangles and
 * computed positions are read straight from the fields, while the transform's own localPosition is
 * read only after Apply() or a frame has written it. Local y grows upward and screen y downward,
 * so an upward offset is subtracted from 960, the middle of the 1080 x 1920 screen.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/ui/RectTransform.h"

namespace {

using namespace engine;

class RectTransformTest : public ui_test::UITest {};

TEST_F(RectTransformTest, AnchorsAndPivotPlaceTheRectangleInItsParent) {
  struct Case {
    const char* what;
    Vector2 parentPivot, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    // Size is the anchor span times the parent's size, plus sizeDelta: the stretched row gives 400
    // - 20 = 380 by 200 - 10 = 190. localPosition is the child's pivot measured from the parent's
    // pivot: the top-left row anchors at (-200, 100), and adding (10, -20) gives (-190, 80).
    // Taking pivot times size from that, here (0, 50), gives the lower-left corner (-190, 30).
    Vector2 size, localPosition, lowerLeft;  // lowerLeft in the parent's local units
  };
  // The parent is 400 x 200.
  // clang-format off
  const Case cases[] = {
      // what                               parentPivot   anchorMin     anchorMax     pivot         position   sizeDelta   -> size     local       lowerLeft
      {"centred, fixed size",               {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},    {100, 50},  {100, 50}, {0, 0},     {-50, -25}},
      {"top-left corner, pivot top-left",   {0.5f, 0.5f}, {0, 1},       {0, 1},       {0, 1},       {10, -20}, {100, 50},  {100, 50}, {-190, 80}, {-190, 30}},
      {"stretched with a margin",           {0.5f, 0.5f}, {0, 0},       {1, 1},       {0.5f, 0.5f}, {0, 0},    {-20, -10}, {380, 190}, {0, 0},    {-190, -95}},
      {"bottom strip, stretched across",    {0.5f, 0.5f}, {0, 0},       {1, 0},       {0.5f, 0},    {0, 5},    {0, 40},    {400, 40}, {0, -95},   {-200, -95}},
      {"bottom-right, pivot bottom-right",  {0.5f, 0.5f}, {1, 0},       {1, 0},       {1, 0},       {-5, 5},   {100, 50},  {100, 50}, {195, -95}, {95, -95}},
      {"parent pivot at its lower-left",    {0, 0},       {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},    {100, 50},  {100, 50}, {200, 100}, {150, 75}},
      {"anchors apart, pivot off-centre",   {0.5f, 0.5f}, {0.25f, 0.5f}, {0.75f, 1},  {0, 0},       {0, 0},    {0, 0},     {200, 100}, {-100, 0}, {-100, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Created outside the canvas, so no canvas scale or screen offset enters the corner numbers.
    RectTransform* parent = RectTransform::Create("parent");
    parent->sizeDelta = {400, 200};
    parent->pivot = c.parentPivot;
    RectTransform* rt = RectTransform::Create("child", parent);
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.anchoredPosition;
    rt->sizeDelta = c.sizeDelta;
    // The size needs no layout pass; it is read here before Apply().
    EXPECT_FLOAT_EQ(rt->size().x, c.size.x);
    EXPECT_FLOAT_EQ(rt->size().y, c.size.y);
    rt->Apply();
    EXPECT_FLOAT_EQ(rt->transform()->localPosition().x, c.localPosition.x);
    EXPECT_FLOAT_EQ(rt->transform()->localPosition().y, c.localPosition.y);
    Vector3 corners[4];
    rt->GetWorldCorners(corners);  // the parent sits at the origin unscaled: world = parent local
    EXPECT_NEAR(corners[0].x, c.lowerLeft.x, 1e-3f);
    EXPECT_NEAR(corners[0].y, c.lowerLeft.y, 1e-3f);
    // Corner 0 is the lower-left and corner 2 lies on the right edge, so their x difference is the
    // width.
    EXPECT_NEAR(corners[2].x - corners[0].x, c.size.x, 1e-3f);
    GameObject::Destroy(parent->gameObject());
    Frames(1);
  }
}

TEST_F(RectTransformTest, EdgeAndSizeHelpersKeepTheOtherAxisAlone) {
  RectTransform* parent = RectTransform::Create("parent", canvasRect_);
  parent->sizeDelta = {400, 200};
  RectTransform* rt = RectTransform::Create("child", parent);
  rt->pivot = {0.5f, 0.5f};
  // Each call sets one axis. The checks come after both, so they also show that the Top call kept
  // the width and right inset set by the Right call.
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 10, 100);
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 20, 30);
  Rect r = rt->rect();
  Vector2 p = rt->ComputedLocalPosition();
  EXPECT_FLOAT_EQ(p.x + r.x + r.width, 190);  // right edge 10 inside the parent's right edge (200)
  EXPECT_FLOAT_EQ(p.y + r.y + r.height, 80);  // top edge 20 below the parent's top (100)
  EXPECT_FLOAT_EQ(r.width, 100);
  EXPECT_FLOAT_EQ(r.height, 30);

  // The anchors now span the parent's full 400 across and nothing in height. A width of 250
  // therefore needs a sizeDelta.x of 250 - 400 = -150, while the height is sizeDelta.y alone and
  // stays 30.
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 0};
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 250);
  EXPECT_FLOAT_EQ(rt->rect().width, 250);
  EXPECT_FLOAT_EQ(rt->sizeDelta.x, -150);
  EXPECT_FLOAT_EQ(rt->rect().height, 30);
}

TEST_F(RectTransformTest, ChildrenFollowWhenTheParentIsResizedAtTheNextLayout) {
  RectTransform* panel = RectTransform::Create("panel", canvasRect_);
  panel->sizeDelta = {400, 200};
  RectTransform* corner = RectTransform::Create("corner", panel);
  // Anchors and pivot share the panel's upper-right corner and there is no offset, so local x is
  // half the panel's width: 200 at 400 wide, 300 at 600.
  corner->anchorMin = corner->anchorMax = {1, 1};
  corner->pivot = {1, 1};
  corner->sizeDelta = {50, 50};
  Frames(1);
  EXPECT_FLOAT_EQ(corner->transform()->localPosition().x, 200);
  panel->sizeDelta = {600, 200};
  Frames(1);  // the canvas lays out after every LateUpdate
  EXPECT_FLOAT_EQ(corner->transform()->localPosition().x, 300);
  // A tween that moves the panel through anchoredPosition moves the whole subtree on screen.
  panel->anchoredPosition = {100, 0};
  Frames(1);
  // The right edge is the screen centre 540, plus the panel's shift of 100, plus half its width of
  // 600. The top edge is half the panel's height of 200 above the centre.
  const Rect r = corner->ScreenRect();
  EXPECT_NEAR(r.x + r.width, 540 + 100 + 300, 1e-3f);
  EXPECT_NEAR(r.y, 960 - 100, 1e-3f);
}

TEST_F(RectTransformTest, ScreenRectAndHitsFollowScaleAndRotation) {
  RectTransform* rt = RectTransform::Create("spinner", canvasRect_);
  rt->sizeDelta = {200, 100};
  // Scale widens the screen box but not sizeDelta: 200 x 100 becomes 400 x 200, reaching 200 to
  // each side of the centre, so a point 190 to the right is a hit.
  rt->transform()->SetLocalScale({2, 2, 1});
  Rect r = rt->ScreenRect();
  EXPECT_NEAR(r.width, 400, 1e-3f);
  EXPECT_NEAR(r.height, 200, 1e-3f);
  EXPECT_TRUE(rt->ContainsScreenPoint({540 + 190, 960}));
  rt->transform()->SetLocalEulerAngles({0, 0, 90});  // now 200 wide and 400 tall on screen
  r = rt->ScreenRect();
  EXPECT_NEAR(r.width, 200, 1e-2f);
  EXPECT_NEAR(r.height, 400, 1e-2f);
  // After the turn the box reaches only 100 sideways but 200 up and down, so the same point misses
  // and one 190 above the centre hits.
  EXPECT_FALSE(rt->ContainsScreenPoint({540 + 190, 960}));
  EXPECT_TRUE(rt->ContainsScreenPoint({540, 960 - 190}));
  Vector2 local;
  // The conversion divides out the scale of 2 as well as the rotation: 190 on the screen is 95 in
  // local units.
  ASSERT_TRUE(rt->ScreenPointToLocalPoint({540, 960 - 190}, local));
  EXPECT_NEAR(local.x, 95, 1e-2f);  // up the screen is along the rotated x axis
  EXPECT_NEAR(local.y, 0, 1e-2f);
}

}  // namespace
