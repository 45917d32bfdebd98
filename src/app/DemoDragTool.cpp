/*
 * Moves its object with the pointer between press and release, swelling it while held and logging
 * where it lands.
 */
#include "app/DemoDragTool.h"

#include <cstdio>

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"

namespace lumora {

using engine::Vector3;

void DemoDragTool::OnPointerDown2D(Vector3 world) {
  engine::Transform* t = transform();
  const Vector3 at = t->position();
  // With the tool at x 2.0 and the finger at 1.5 the offset is 0.5; a drag to 3.0 then puts the
  // tool at 3.5.
  grab_ = {at.x - world.x, at.y - world.y, 0};
  restScale_ = t->localScale();
  t->SetLocalScale(restScale_ * liftScale);
  dragging_ = true;
}

void DemoDragTool::OnPointerDrag2D(Vector3 world) {
  if (!dragging_) return;
  engine::Transform* t = transform();
  t->SetPosition({world.x + grab_.x, world.y + grab_.y, t->position().z});
}

void DemoDragTool::OnPointerUp2D(Vector3 world) {
  if (!dragging_) return;
  // The release point may differ from the last drag, so the tool moves there before its position
  // is logged.
  OnPointerDrag2D(world);
  dragging_ = false;
  ++drops_;
  transform()->SetLocalScale(restScale_);
  const Vector3 at = transform()->position();
  char line[160];
  std::snprintf(line, sizeof line, "[DemoDragTool] '%s' dropped at (%.2f, %.2f)", name().c_str(), at.x, at.y);
  engine::Log::Info(line);
}

}  // namespace lumora
