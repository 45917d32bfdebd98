/*
 * Turns the engine's single pointer into one stroke at a time. Update first stores the pointer's
 * screen position, then runs the steps in a fixed order: create, extend and test, finish. The
 * steps share that position, the current line and the two touch flags, so their order matters.
 * FingerWorldPoint is the one place where screen positions become world points, for drawing as
 * well as for the collider test.
 */
#include "play/DrawCondition.h"

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/scene/Transform.h"
#include "play/CheckData.h"

namespace lumora {

DrawCondition::Platform DrawCondition::CurrentPlatform() {
#if defined(__ANDROID__)
  return Platform::Android;
#elif defined(__APPLE__) && defined(LUMORA_IOS)
  return Platform::IPhonePlayer;
#else
  return Platform::Desktop;
#endif
}

void DrawCondition::Start() {
  platform = CurrentPlatform();
  const engine::Screen& screen = engine::Screen::Current();
  // Overwrites any drawArea set earlier; a smaller area has to be assigned after Start has run.
  drawArea = {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

void DrawCondition::Update() {
  const engine::Input& input = engine::Input::Get();
  // Touch on a phone, the primary button elsewhere: both are the engine's one pointer.
  if (input.GetPointer() || input.GetPointerDown()) {
    const engine::Vector2 p = input.pointerPosition();
    virtualKeyPosition = {p.x, p.y, 0};
  }
  // In the frame of a lift this tests the last stored position, so the lift counts as inside or
  // outside by where the finger was last seen.
  if (!drawArea.Contains({virtualKeyPosition.x, virtualKeyPosition.y})) return;
  if (input.GetPointerDown()) {
    CreateLine();
    isDrawing = true;
  }
  if (input.GetPointer()) {
    UpdateLine();
    CheckTouch();
  }
  if (input.GetPointerUp() && isDrawing) {
    DetectShape();
    isDrawing = false;
  }
}

bool DrawCondition::FingerWorldPoint(engine::Vector3& out) {
  const engine::Camera* camera = engine::Camera::main();
  if (!camera) {
    if (!warnedNoCamera_)
      engine::Log::Warning("[DrawCondition] " + transform()->Path() + ": no main camera, strokes are not drawn");
    warnedNoCamera_ = true;
    return false;
  }
  out = camera->ScreenToWorldPoint({virtualKeyPosition.x, virtualKeyPosition.y});
  // Puts every point of the stroke on one plane in front of the camera: with the camera at z -10
  // and DefaultZ 9, z becomes -1.
  out.z = camera->transform()->position().z + DefaultZ;
  return true;
}

void DrawCondition::CreateLine() {
  // A stroke left open by a lift outside drawArea still has its line; removing it here keeps one
  // line at most.
  if (currentLine) engine::GameObject::Destroy(currentLine.get());
  currentLine.reset();
  lineRenderer.reset();
  if (linePrefab) {
    if (engine::GameObject* line = linePrefab->Instantiate()) {
      line->transform().SetPosition({0, 0, 0});
      line->transform().SetRotation(engine::Quaternion{});
      currentLine = line;
      lineRenderer = line->GetComponentInChildren<engine::LineRenderer>(true);
    }
  } else if (!warnedNoLine_) {
    engine::Log::Warning("[DrawCondition] " + transform()->Path() + ": no line template (linePrefab) set");
    warnedNoLine_ = true;
  }
  fingerPositions.clear();
  const engine::Vector2 p{virtualKeyPosition.x, virtualKeyPosition.y};
  fingerPositions.push_back(p);
  fingerPositions.push_back(p);
  engine::Vector3 world;
  if (lineRenderer && FingerWorldPoint(world)) {
    lineRenderer->SetPositionCount(2);
    lineRenderer->SetPosition(0, world);
    lineRenderer->SetPosition(1, world);
  }
}

void DrawCondition::UpdateLine() {
  fingerPositions.push_back({virtualKeyPosition.x, virtualKeyPosition.y});
  // Without a renderer the screen point is still recorded, but there is no sound and no line to
  // extend.
  if (!lineRenderer) return;
  SoundManager::PlayBattle("tieng_ve", false);
  engine::Vector3 world;
  if (FingerWorldPoint(world)) lineRenderer->AddPosition(world);
}

void DrawCondition::CheckTouch() {
  engine::Vector3 world;
  if (!FingerWorldPoint(world)) return;
  const engine::Collider2D* hit = engine::Physics2D::OverlapPoint({world.x, world.y});
  if (!hit) return;
  // The flags are only raised here, never lowered, so a single frame on a collider marks the whole
  // stroke.
  if (hit->CompareTag("Wall"))
    touchWall = true;
  else if (hit->CompareTag("Hint"))
    touchHint = true;
}

void DrawCondition::DetectShape() {
  if (!currentLine) return;
  // CheckData takes the flags' values before they are cleared for the next stroke.
  EventDispatcher::Instance().PostEvent(EventID::CheckDraw, CheckData{lineRenderer, touchHint, touchWall});
  touchHint = false;
  touchWall = false;
  engine::GameObject::Destroy(currentLine.get());
  currentLine.reset();
  fingerPositions.clear();
}

}  // namespace lumora
