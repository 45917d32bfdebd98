/*
 * Converts between screen pixels and world units for an orthographic camera and picks the camera
 * to view through. The conversions read the current screen size and the camera's position on each
 * call, so a resize takes effect at once, but a fitted zoom only follows at the next Update.
 */
#include "platform/render/Camera.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace engine {

namespace {

// Each engine keeps its own screen, so a fresh engine (a test, a restart) starts at the
// default portrait size whatever the previous one was resized to.
class ScreenState : public Subsystem {
 public:
  explicit ScreenState(Engine& /*engine*/) {}
  Screen screen;
};

}  // namespace

// Without an engine, callers share one static screen, so sizes set then do not carry into an
// engine started later.
Screen& Screen::Current() {
  if (Engine* e = Engine::TryGet()) return e->Service<ScreenState>().screen;
  static Screen noEngine;
  return noEngine;
}

// The first camera tagged MainCamera wins, else the first one found; null without an engine or
// cameras.
Camera* Camera::main() {
  Engine* e = Engine::TryGet();
  if (!e) return nullptr;
  Camera* first = nullptr;
  for (Camera* camera : e->scene().FindObjectsOfType<Camera>()) {
    if (camera->gameObject()->CompareTag("MainCamera")) return camera;
    if (!first) first = camera;
  }
  return first;
}

float Camera::aspect() const {
  const Screen& s = Screen::Current();
  return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

float Camera::pixelsPerUnit() const {
  const Screen& s = Screen::Current();
  return orthographicSize > 0 ? static_cast<float>(s.height) / (2 * orthographicSize) : 1.0f;
}

// Screen y grows downwards and world y upwards, hence the minus. On 1080x1920 with size 5, a unit
// is 192 pixels, so pixel (540, 0) lies 5 above the eye.
Vector3 Camera::ScreenToWorldPoint(Vector2 screen) const {
  const Screen& s = Screen::Current();
  const float ppu = pixelsPerUnit();
  const Vector3 eye = transform()->position();
  return {eye.x + (screen.x - static_cast<float>(s.width) * 0.5f) / ppu,
          eye.y - (screen.y - static_cast<float>(s.height) * 0.5f) / ppu, 0};
}

Vector2 Camera::WorldToScreenPoint(Vector3 world) const {
  const Screen& s = Screen::Current();
  const float ppu = pixelsPerUnit();
  const Vector3 eye = transform()->position();
  return {static_cast<float>(s.width) * 0.5f + (world.x - eye.x) * ppu,
          static_cast<float>(s.height) * 0.5f - (world.y - eye.y) * ppu};
}

// Taller than 16:9 portrait keeps the design width in view: 1000x2000 gives a = 1.125, so 5
// becomes 5.625.
float Camera::FittedOrthographicSize(const Screen& screen, float designHalfHeight) {
  if (screen.width <= 0 || screen.height <= 0) return designHalfHeight;
  const float a = (static_cast<float>(screen.height) / static_cast<float>(screen.width)) / (16.0f / 9.0f);
  return a < 1 ? designHalfHeight / a : designHalfHeight * a;
}

void Camera::Update() {
  if (fitToScreen) orthographicSize = FittedOrthographicSize(Screen::Current(), designHalfHeight);
}

}  // namespace engine
