/*
 * Checks how a camera turns pixels into world units and back, which camera counts as the main one,
 * and how the view is fitted to the screen's shape. The tests write to the shared
 * Screen::Current(), and the camera takes its scale from that size and its own half-height.
 * Fitting is tested first as a plain calculation, then through a live camera that picks up a new
 * screen size when a frame runs.
 */
#include "platform/render/Camera.h"

#include <gtest/gtest.h>

#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

using engine::Camera;
using engine::GameObject;
using engine::Screen;
using engine::Vector2;
using engine::Vector3;

class CameraTest : public testing_support::EngineTest {};

TEST_F(CameraTest, ScreenAndWorldPointsRoundTripThroughThePortraitView) {
  Screen::Current() = {540, 960, 160};
  auto* go = GameObject::Create("Cam");
  go->transform().SetPosition({2, -1, -10});
  auto* cam = go->AddComponent<Camera>();
  cam->orthographicSize = 7.5f;  // 15 units tall: 64 px per unit
  EXPECT_FLOAT_EQ(cam->pixelsPerUnit(), 64.0f);
  EXPECT_FLOAT_EQ(cam->aspect(), 0.5625f);

  const Vector3 centre = cam->ScreenToWorldPoint({270, 480});
  EXPECT_FLOAT_EQ(centre.x, 2);
  EXPECT_FLOAT_EQ(centre.y, -1);
  const Vector3 topLeft = cam->ScreenToWorldPoint({0, 0});  // y grows down on screen
  EXPECT_FLOAT_EQ(topLeft.x, 2 - 270.0f / 64);
  EXPECT_FLOAT_EQ(topLeft.y, -1 + 7.5f);

  // The point lies one unit right of and one unit above the camera at (2, -1), so it lands 64
  // pixels right of the centre and 64 pixels less in y: (334, 416).
  const Vector2 back = cam->WorldToScreenPoint({3, 0, 0});
  EXPECT_FLOAT_EQ(back.x, 270 + 64);
  EXPECT_FLOAT_EQ(back.y, 480 - 64);
}

TEST_F(CameraTest, MainPrefersTheTaggedCameraAndSkipsInactiveOnes) {
  EXPECT_EQ(Camera::main(), nullptr);
  auto* first = GameObject::Create("A")->AddComponent<Camera>();
  auto* tagged = GameObject::Create("B");
  auto* main = tagged->AddComponent<Camera>();
  // B's camera carries no tag yet, so the one created first wins.
  EXPECT_EQ(Camera::main(), first);
  tagged->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), main);
  tagged->SetActive(false);
  EXPECT_EQ(Camera::main(), first);
}

TEST_F(CameraTest, EachEngineStartsWithTheDefaultScreen) {
  Screen::Current() = {100, 100, 96};
  Restart();
  EXPECT_EQ(Screen::Current().width, 540);
  EXPECT_EQ(Screen::Current().height, 960);
}

// The screen manager's fit: half-height 7.5 on 9:16, taller screens grow it, wider ones too.
TEST(CameraFit, FitsTheDesignAreaToTheScreensAspect) {
  struct Case {
    int w, h;
    float expected;
  };
  // Here a is the screen's height / width divided by 16 / 9. Below 1 the half-height is 7.5 / a,
  // above 1 it is 7.5 * a, so it never drops under 7.5. Landscape gives a = 0.5625 / 1.7778 =
  // 0.316 and a half-height of about 23.7.
  const Case cases[] = {
      {1080, 1920, 7.5f},   // 9:16
      {540, 960, 7.5f},     // the default window
      {1536, 2048, 10.0f},  // 3:4, a = 0.75: 7.5 / a
      {1080, 2400, 9.375f}, // 20:9, a = 1.25: 7.5 * a
      {1920, 1080, 7.5f / ((1080.0f / 1920) / (16.0f / 9))},  // landscape
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Camera::FittedOrthographicSize({c.w, c.h, 160}), c.expected, 1e-3f) << c.w << "x" << c.h;
  }
  EXPECT_FLOAT_EQ(Camera::FittedOrthographicSize({0, 0, 160}, 5), 5);  // no screen yet
}

TEST_F(CameraTest, AFittingCameraFollowsTheScreenEveryFrame) {
  auto* cam = GameObject::Create("Cam")->AddComponent<Camera>();
  cam->fitToScreen = true;
  Screen::Current() = {1536, 2048, 160};
  Frames(1);
  EXPECT_NEAR(cam->orthographicSize, 10.0f, 1e-4f);
  // The whole 9:16 design area (8.4375 x 15 units) stays in view.
  const float visibleWidth = 2 * cam->orthographicSize * cam->aspect();
  EXPECT_GE(visibleWidth, 15 * 9.0f / 16 - 1e-3f);
  EXPECT_GE(2 * cam->orthographicSize, 15.0f);
}
