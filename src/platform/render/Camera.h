#pragma once
// The orthographic main camera and the screen it shows on. Portrait game: the camera's
// orthographicSize is half the visible world height; the visible width follows the aspect.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace engine {

// The drawable surface: the window's client area or the headless surface, in pixels.
struct Screen {
  int width = 540;
  int height = 960;
  float dpi = 160;
  static Screen& Current();  // of the running engine; backends keep it up to date
};

class Camera : public Component {
 public:
  float orthographicSize = 5;
  Color backgroundColor{0.1f, 0.1f, 0.12f, 1};
  // Scenes without a screen manager (sandbox scenes) let the camera fit itself every frame:
  // orthographicSize = FittedOrthographicSize(Screen::Current(), designHalfHeight).
  bool fitToScreen = false;
  float designHalfHeight = 7.5f;

  // The first active camera (tagged "MainCamera" preferred); nullptr when none.
  static Camera* main();

  float aspect() const;  // screen width / height
  // Screen pixels (origin top-left, y down) <-> world units.
  Vector3 ScreenToWorldPoint(Vector2 screen) const;
  Vector2 WorldToScreenPoint(Vector3 world) const;
  // Screen pixels per world unit on the current screen.
  float pixelsPerUnit() const;

  // The half-height that keeps a 9:16 design area `designHalfHeight` tall in view, as the
  // screen manager fits the game camera: a = (height / width) / (16 / 9); taller screens get
  // designHalfHeight * a (same width, more height), wider ones designHalfHeight / a.
  static float FittedOrthographicSize(const Screen& screen, float designHalfHeight = 7.5f);

  void Update() override;
};

}  // namespace engine
