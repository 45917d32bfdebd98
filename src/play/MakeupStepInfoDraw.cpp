#include "play/MakeupStepInfoDraw.h"

#include <algorithm>

#include "core/EventDispatcher.h"
#include "platform/log/Log.h"
#include "platform/scene/Transform.h"
#include "play/CheckData.h"

namespace lumora {

namespace {
constexpr float kBoxStartMin = 100;  // the stroke's box starts here, not at its first point
constexpr float kBoxStartMax = 0;
constexpr float kMinSide = 0.15f;  // a tap still has a small box

EventCallback CheckDrawCallback(MakeupStepInfoDraw* self) {
  return EventCallback::Bind<&MakeupStepInfoDraw::OnCheckLevelDrawHandler>(self);
}
}  // namespace

MakeupStepInfoDraw::MakeupStepInfoDraw() {
  distance = 0.5f;
  hideFirst = true;
}

void MakeupStepInfoDraw::OnEnable() {
  EventDispatcher::Instance().RegisterListener(EventID::CheckDraw, CheckDrawCallback(this), EventType::Normal);
  if (drawObject) drawObject->color = engine::Color::Clear();
  // The hint sprites keep their own colour: they are the dotted guide the player draws along
  // (a step with no tool and nothing to see left a newcomer stuck). The shape stays unseen; it
  // only gives the size a stroke is judged by.
  hints.clear();
  if (hintGroup)
    for (engine::SpriteRenderer* hint : hintGroup->GetComponentsInChildren<engine::SpriteRenderer>(true))
      hints.emplace_back(hint);
}

void MakeupStepInfoDraw::OnDisable() {
  if (EventDispatcher* bus = EventDispatcher::TryGetInstance())
    bus->RemoveListener(EventID::CheckDraw, CheckDrawCallback(this));
}

void MakeupStepInfoDraw::OnCheckLevelDrawHandler(const std::any& data) {
  if (!data.has_value()) return;
  const CheckData* check = std::any_cast<CheckData>(&data);
  if (!check) {
    engine::Log::Warning("[MakeupStepInfoDraw] " + transform()->Path() + ": CheckDraw without a CheckData, ignored");
    return;
  }
  if (check->touchHint && !check->touchWall && PassSize(check->lineRenderer.get()))
    EventDispatcher::Instance().PostEvent(EventID::WinDraw);
}

bool MakeupStepInfoDraw::PassSize(const engine::LineRenderer* lineRenderer) {
  if (!lineRenderer) return false;
  float minX = kBoxStartMin, maxX = kBoxStartMax, minY = kBoxStartMin, maxY = kBoxStartMax;
  for (const engine::Vector2& p : lineRenderer->WorldPoints()) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const float w = std::max(maxX - minX, kMinSide);
  const float h = std::max(maxY - minY, kMinSide);
  if (!drawObject) {
    engine::Log::Warning("[MakeupStepInfoDraw] " + transform()->Path() +
                         ": no drawObject, the stroke cannot be judged");
    return false;
  }
  const engine::Vector2 size = drawObject->bounds().size();
  const float shapeArea = size.x * size.y;
  if (!(shapeArea > 0)) {
    engine::Log::Warning("[MakeupStepInfoDraw] " + transform()->Path() + ": drawObject has no size (no sprite?)");
    return false;
  }
  const float sizeRatio = (w * h) / shapeArea;
  return minArea < sizeRatio && sizeRatio < maxArea;
}

void MakeupStepInfoDraw::OnChildTriggerEnter(engine::Collider2D& /*other*/) { lineEnterWall = true; }

void MakeupStepInfoDraw::OnChildTriggerExit(engine::Collider2D& /*other*/) { lineEnterWall = false; }

}  // namespace lumora
