#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/render/Camera.h"
#include "platform/ui/CanvasScaler.h"

namespace {

using namespace engine;

class CanvasScalerTest : public ui_test::UITest {};

// The screen manager fits the camera to a half-height of 7.5 x a, or 7.5 / a on screens wider
// than 9:16 (a < 1), where it also makes the scaler match height; it authors UI for 1080 x 1920.
TEST_F(CanvasScalerTest, CanvasAndCameraFitThePhoneAndTabletScreensTheGameTargets) {
  struct Case {
    int width, height;
    float match;  // as the screen manager leaves it
    float scale;
    Vector2 canvas;
    float orthographicSize;
    float worldWidth;
  };
  const Case cases[] = {
      {1080, 1920, 0, 1.0f, {1080, 1920}, 7.5f, 8.4375f},
      {1536, 2048, 1, 2048.0f / 1920.0f, {1440, 1920}, 10.0f, 15.0f},
      {1080, 2400, 0, 1.0f, {1080, 2400}, 9.375f, 8.4375f},
  };
  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  Camera* camera = cam->AddComponent<Camera>();
  // A bar across the top, 200 canvas units tall, and a panel filling the canvas.
  RectTransform* bar = RectTransform::Create("bar", canvasRect_);
  bar->anchorMin = {0, 1};
  bar->anchorMax = {1, 1};
  bar->pivot = {0.5f, 1};
  bar->sizeDelta = {0, 200};
  RectTransform* full = RectTransform::Create("full", canvasRect_);
  full->Stretch();

  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Screen::Current() = {c.width, c.height, 320};
    scaler_->matchWidthOrHeight = c.match;
    camera->orthographicSize = Camera::FittedOrthographicSize(Screen::Current());
    Frames(1);

    EXPECT_NEAR(canvas_->scaleFactor, c.scale, 1e-4f);
    EXPECT_NEAR(canvasRect_->rect().width, c.canvas.x, 1e-2f);
    EXPECT_NEAR(canvasRect_->rect().height, c.canvas.y, 1e-2f);
    const Rect f = full->ScreenRect();
    EXPECT_NEAR(f.x, 0, 1e-2f);
    EXPECT_NEAR(f.y, 0, 1e-2f);
    EXPECT_NEAR(f.width, static_cast<float>(c.width), 1e-2f);
    EXPECT_NEAR(f.height, static_cast<float>(c.height), 1e-2f);
    const Rect b = bar->ScreenRect();
    EXPECT_NEAR(b.y, 0, 1e-2f);
    EXPECT_NEAR(b.height, 200 * c.scale, 1e-2f);
    EXPECT_NEAR(b.width, static_cast<float>(c.width), 1e-2f);

    EXPECT_NEAR(camera->orthographicSize, c.orthographicSize, 1e-4f);
    const Vector3 topLeft = camera->ScreenToWorldPoint({0, 0});
    const Vector3 bottomRight = camera->ScreenToWorldPoint({static_cast<float>(c.width), static_cast<float>(c.height)});
    EXPECT_NEAR(topLeft.y - bottomRight.y, 2 * c.orthographicSize, 1e-3f);
    EXPECT_NEAR(bottomRight.x - topLeft.x, c.worldWidth, 1e-3f);
  }
}

TEST_F(CanvasScalerTest, MatchBlendsWidthAndHeightInLogSpace) {
  CanvasScaler s;
  const Screen tablet{1536, 2048, 320};
  s.matchWidthOrHeight = 0;
  EXPECT_NEAR(s.ComputeScaleFactor(tablet), 1536.0f / 1080.0f, 1e-4f);
  s.matchWidthOrHeight = 0.5f;  // geometric mean of the two ratios
  EXPECT_NEAR(s.ComputeScaleFactor(tablet), std::sqrt((1536.0f / 1080.0f) * (2048.0f / 1920.0f)), 1e-4f);
  s.matchWidthOrHeight = 3;  // out of range: treated as 1
  EXPECT_NEAR(s.ComputeScaleFactor(tablet), 2048.0f / 1920.0f, 1e-4f);
  s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  s.scaleFactor = 2;
  EXPECT_FLOAT_EQ(s.ComputeScaleFactor(tablet), 2);
  s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  EXPECT_FLOAT_EQ(s.ComputeScaleFactor({0, 0, 1}), 1);  // a window not shown yet
}

}  // namespace
