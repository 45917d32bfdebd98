// The drawing check: strokes drawn through the engine's pointer, what they touch, how they are
// posted and judged by the drawing zones (hint, wall, size against the zone's shape).
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <vector>

#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/EngineComponents.h"
#include "platform/prefab/Prefab.h"
#include "platform/render/Image.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "play/CheckData.h"
#include "play/DrawCondition.h"
#include "play/MakeupStepInfoDraw.h"
#include "play/PlayFixture.h"

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using lumora::CheckData;
using lumora::DrawCondition;
using lumora::EventID;
using lumora::MakeupStepInfoDraw;
using play_test::BusProbe;
using play_test::ExpectNear;

namespace {

// A sprite `w` x `h` world units (100 pixels per unit).
std::shared_ptr<engine::Sprite> ShapeSprite(float w, float h) {
  auto image = std::make_shared<engine::Image>(static_cast<int>(w * 100), static_cast<int>(h * 100));
  return engine::Sprite::FromImage(image, "shape", 100);
}

class DrawConditionTest : public play_test::PlayTest {
 protected:
  DrawConditionTest() {
    engine::RegisterEngineComponents(engine::ComponentRegistry::Get());
    GameObject* o = GameObject::Create("Draw");
    draw_ = o->AddComponent<DrawCondition>();
    draw_->linePrefab = engine::Prefab::Parse(R"({"name": "Line", "components": [{"type": "LineRenderer"}]})", "line");
    EXPECT_NE(draw_->linePrefab, nullptr);
    hint_ = Box("Hint", {1, 1, 0}, "Hint");
    Frames(1);
  }

  // A drawing zone whose shape is `w` x `h` world units, with one hint sprite below its group.
  MakeupStepInfoDraw* MakeZone(float w, float h) {
    GameObject* zone = GameObject::Create("Zone");
    zone->SetActive(false);
    GameObject::Create("Target", &zone->transform());
    auto* shape = GameObject::Create("Shape", &zone->transform())->AddComponent<engine::SpriteRenderer>();
    shape->sprite = ShapeSprite(w, h);
    GameObject* group = GameObject::Create("Hints", &zone->transform());
    GameObject::Create("Hint1", &group->transform())->AddComponent<engine::SpriteRenderer>();
    auto* info = zone->AddComponent<MakeupStepInfoDraw>();
    info->drawObject = shape;
    info->hintGroup = group;
    zone->SetActive(true);
    return info;
  }

  // Presses at the first point, moves through the others one frame each, and lifts.
  void Stroke(const std::vector<Vector3>& points) {
    Down(points.front());
    Frames(1);
    for (size_t i = 1; i < points.size(); ++i) {
      Move(points[i]);
      Frames(1);
    }
    Up(points.back());
    Frames(1);
  }

  // A line with these world points, for judging sizes directly.
  engine::LineRenderer* Line(const std::vector<Vector3>& points) {
    auto* line = GameObject::Create("TestLine")->AddComponent<engine::LineRenderer>();
    line->SetPositions(points);
    return line;
  }

  DrawCondition* draw_ = nullptr;
  GameObject* hint_ = nullptr;
};

TEST_F(DrawConditionTest, AStrokeIsDrawnPointByPointAndPostedWhileItsLineExists) {
  draw_->drawArea = {0, 0, 540, 960};
  BusProbe checks(EventID::CheckDraw);
  size_t pointsAtPost = 0, fingersAtPost = 0;
  bool lineAliveAtPost = false;
  checks.onPost = [&](const std::any& a) {
    const CheckData& data = std::any_cast<const CheckData&>(a);
    lineAliveAtPost = static_cast<bool>(data.lineRenderer);
    if (data.lineRenderer) pointsAtPost = static_cast<size_t>(data.lineRenderer->positionCount());
    fingersAtPost = draw_->fingerPositions.size();
  };

  Down({0.6f, 0.6f, 0});
  Frames(1);
  ASSERT_TRUE(draw_->isDrawing);
  ASSERT_TRUE(draw_->lineRenderer);
  // Two points from the press, one more because the finger is held in that frame.
  EXPECT_EQ(draw_->lineRenderer->positionCount(), 3);
  ExpectNear(draw_->lineRenderer->GetPosition(0), {0.6f, 0.6f, -1});  // camera z -10 + DefaultZ 9
  EXPECT_TRUE(draw_->touchHint);
  EXPECT_TRUE(Tracked("tieng_ve"));
  Frames(2);  // held still: a point every frame
  EXPECT_EQ(draw_->lineRenderer->positionCount(), 5);
  Move({1.4f, 1.4f, 0});
  Frames(1);
  ExpectNear(draw_->lineRenderer->GetPosition(5), {1.4f, 1.4f, -1});
  engine::Ref<GameObject> line = draw_->currentLine;
  Up({1.4f, 1.4f, 0});
  Frames(1);

  ASSERT_EQ(checks.posts.size(), 1u);
  EXPECT_TRUE(lineAliveAtPost);
  EXPECT_EQ(pointsAtPost, 6u);
  EXPECT_EQ(fingersAtPost, 6u);
  const CheckData& data = std::any_cast<const CheckData&>(checks.posts[0]);
  EXPECT_TRUE(data.touchHint);
  EXPECT_FALSE(data.touchWall);
  // After the judgement the stroke is gone and its marks are cleared.
  EXPECT_FALSE(draw_->isDrawing);
  EXPECT_FALSE(draw_->touchHint);
  EXPECT_TRUE(draw_->fingerPositions.empty());
  EXPECT_FALSE(draw_->currentLine);
  EXPECT_FALSE(line);  // destroyed at the end of the frame that judged it
}

TEST_F(DrawConditionTest, StartCoversTheWholeScreen) {
  EXPECT_FLOAT_EQ(draw_->drawArea.width, 540);
  EXPECT_FLOAT_EQ(draw_->drawArea.height, 960);
  EXPECT_EQ(draw_->platform, DrawCondition::Platform::Desktop);
}

TEST_F(DrawConditionTest, OutsideTheDrawAreaNothingIsDrawn) {
  draw_->drawArea = {0, 0, 270, 960};  // the left half of the screen
  BusProbe checks(EventID::CheckDraw);
  Stroke({{1, 1, 0}, {1.2f, 1.2f, 0}});  // right of the centre
  EXPECT_FALSE(draw_->currentLine);
  EXPECT_TRUE(checks.posts.empty());
  EXPECT_FALSE(draw_->touchHint);
}

TEST_F(DrawConditionTest, ATapIsAStrokeToo) {
  BusProbe checks(EventID::CheckDraw);
  engine::Input::Get().InjectDown(ScreenOf({1, 1, 0}));
  engine::Input::Get().InjectUp(ScreenOf({1, 1, 0}));
  Frames(1);
  ASSERT_EQ(checks.posts.size(), 1u);
}

TEST_F(DrawConditionTest, OnlyTheTopmostColliderUnderTheFingerCounts) {
  Box("Wall", {2.5f, 1, 0}, "Wall");
  Box("Wall under hint", {1, -2, 0}, "Wall");
  Box("Hint over wall", {1, -2, 0}, "Hint");  // made last: on top
  BusProbe checks(EventID::CheckDraw);

  Stroke({{1, -2, 0}, {1.2f, -2, 0}});
  ASSERT_EQ(checks.posts.size(), 1u);
  EXPECT_TRUE(std::any_cast<const CheckData&>(checks.posts[0]).touchHint);
  EXPECT_FALSE(std::any_cast<const CheckData&>(checks.posts[0]).touchWall);

  Stroke({{1, 1, 0}, {1.8f, 1, 0}, {2.5f, 1, 0}});  // hint, then a wall
  ASSERT_EQ(checks.posts.size(), 2u);
  EXPECT_TRUE(std::any_cast<const CheckData&>(checks.posts[1]).touchHint);
  EXPECT_TRUE(std::any_cast<const CheckData&>(checks.posts[1]).touchWall);
}

// The shape only sizes the check; the hints are the dotted guide a newcomer draws along, so
// they keep the colour they were given (once they were cleared too, and the step showed
// nothing to draw).
TEST_F(DrawConditionTest, ZoneHidesItsShapeButShowsItsHintsAsTheGuide) {
  MakeupStepInfoDraw* zone = MakeZone(1, 1);
  EXPECT_EQ(zone->drawObject->color, engine::Color(0, 0, 0, 0));
  ASSERT_EQ(zone->hints.size(), 1u);
  EXPECT_EQ(zone->hints[0]->color, engine::Color::White());
  EXPECT_FLOAT_EQ(zone->distance, 0.5f);
  EXPECT_TRUE(zone->hideFirst);
  ASSERT_TRUE(zone->target);
  EXPECT_EQ(zone->target->gameObject()->name(), "Target");
}

// Strokes judged by one zone with a 1 x 1 shape (ratio bounds 0.2 .. 2).
struct StrokeCase {
  const char* name;
  std::vector<Vector3> points;
  bool addWall;
  bool wins;
};

class DrawJudgeTest : public DrawConditionTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(DrawJudgeTest, ZonePostsWinDrawOnlyForAHintedWallFreeStrokeOfTheRightSize) {
  MakeupStepInfoDraw* zone = MakeZone(1, 1);
  (void)zone;
  if (GetParam().addWall) Box("Wall", {2.2f, 1.4f, 0}, "Wall", {0.4f, 0.4f});
  BusProbe wins(EventID::WinDraw);
  Stroke(GetParam().points);
  EXPECT_EQ(wins.posts.size(), GetParam().wins ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, DrawJudgeTest,
    ::testing::Values(
        // box 0.6..1.4 both ways: 0.64 of the shape
        StrokeCase{"HintAndRightSize", {{0.6f, 0.6f, 0}, {1, 1, 0}, {1.4f, 1.4f, 0}}, false, true},
        StrokeCase{"HintAndWall", {{0.6f, 0.6f, 0}, {1.4f, 1.4f, 0}, {2.2f, 1.4f, 0}}, true, false},
        // the right size (box -0.8..0 both ways) but away from the hint
        StrokeCase{"NoHint", {{-0.8f, -0.8f, 0}, {-0.5f, -0.5f, 0}, {-0.2f, -0.2f, 0}}, false, false},
        // a tap on the hint at positive x and y: 0.15 x 0.15 = 0.0225 of the shape
        StrokeCase{"TapTooSmall", {{1, 1, 0}}, false, false},
        // from the hint far out: the box is far larger than the shape
        StrokeCase{"TooLarge", {{1, 1, 0}, {3, 3, 0}, {4, 4, 0}}, false, false}),
    [](const ::testing::TestParamInfo<StrokeCase>& p) { return std::string(p.param.name); });

TEST_F(DrawConditionTest, PassSizeStartsItsBoxAtHundredAndZero) {
  MakeupStepInfoDraw* zone = MakeZone(1, 1);
  // x in -3..-2 reaches to 0: width 3, height 1 -> ratio 3, over the bound of 2.
  EXPECT_FALSE(zone->PassSize(Line({{-3, 1, 0}, {-2, 2, 0}})));
  // y in -1..-0.5 reaches to 0: 1 x 1 -> ratio 1.
  EXPECT_TRUE(zone->PassSize(Line({{-1, -1, 0}, {-0.5f, -0.5f, 0}})));
  // A tap at positive x and y: 0.15 x 0.15; accepted only when the lower bound allows it.
  EXPECT_FALSE(zone->PassSize(Line({{1, 1, 0}, {1, 1, 0}})));
  zone->minArea = 0.02f;
  EXPECT_TRUE(zone->PassSize(Line({{1, 1, 0}, {1, 1, 0}})));
  // The bounds are exclusive: exactly 0.2 of a 1 x 1 shape is refused.
  zone->minArea = 0.2f;
  EXPECT_FALSE(zone->PassSize(Line({{-0.2f, -1, 0}, {-0.2f, -1, 0}})));
  EXPECT_FALSE(zone->PassSize(nullptr));
}

TEST_F(DrawConditionTest, EveryActiveZoneJudgesAgainstItsOwnShape) {
  MakeupStepInfoDraw* small = MakeZone(1, 1);
  MakeupStepInfoDraw* big = MakeZone(10, 10);
  (void)small;
  BusProbe wins(EventID::WinDraw);
  Stroke({{0.6f, 0.6f, 0}, {1.4f, 1.4f, 0}});
  EXPECT_EQ(wins.posts.size(), 1u);  // too small for the big shape

  big->drawObject->sprite = ShapeSprite(1, 1);
  Stroke({{0.6f, 0.6f, 0}, {1.4f, 1.4f, 0}});
  EXPECT_EQ(wins.posts.size(), 3u);  // both accept now

  big->gameObject()->SetActive(false);  // an inactive zone no longer listens
  Stroke({{0.6f, 0.6f, 0}, {1.4f, 1.4f, 0}});
  EXPECT_EQ(wins.posts.size(), 4u);
}

TEST_F(DrawConditionTest, ZoneIgnoresEmptyAndForeignArguments) {
  MakeupStepInfoDraw* zone = MakeZone(1, 1);
  BusProbe wins(EventID::WinDraw);
  zone->OnCheckLevelDrawHandler(std::any());
  lumora::EventDispatcher::Instance().PostEvent(EventID::CheckDraw, 42);
  EXPECT_TRUE(wins.posts.empty());
  EXPECT_EQ(log_.Count(engine::LogLevel::Warning, "CheckData"), 1u);
}

TEST_F(DrawConditionTest, WithoutALineTemplateNothingIsPosted) {
  draw_->linePrefab = nullptr;
  BusProbe checks(EventID::CheckDraw);
  Stroke({{1, 1, 0}, {1.2f, 1, 0}});
  Stroke({{1, 1, 0}, {1.2f, 1, 0}});
  EXPECT_TRUE(checks.posts.empty());
  EXPECT_EQ(log_.Count(engine::LogLevel::Warning, "linePrefab"), 1u);
}

}  // namespace
