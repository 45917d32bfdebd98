#include "app/Bot.h"

#include <algorithm>
#include <cmath>

#include "flow/Level.h"
#include "makeup/LevelMakeUp.h"
#include "model/MakeupStepInfo.h"
#include "platform/input/PointerBoundary.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"
#include "play/DragDrop.h"
#include "play/MakeupStepInfoDraw.h"

namespace lumora {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kArrived = 0.02f;  // the working point is on its goal
constexpr int kRestBeforePress = 2;  // frames a tool must stand still before it is pressed
constexpr int kPressTimeout = 10;
constexpr int kStrokePoints = 28;
constexpr int kDrawRetryFrames = 30;
constexpr float kFollowSlack = 0.03f;  // a held tool is this close to where the finger put it
constexpr float kNudge = 0.05f;        // the first small move that shows whether the tool follows

float Planar(engine::Vector3 a, engine::Vector3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

engine::Vector3 WorkingPoint(const MakeupStepData& step, const DragDrop& tool) {
  if (const engine::Transform* origin = step.origin.get()) return origin->position();
  return tool.transform()->position();
}

bool Usable(const DragDrop* tool) { return tool && tool->gameObject()->activeInHierarchy(); }

}  // namespace

Bot::Bot(LevelMakeUp* level) : level_(level) {}
Bot::Bot(Level* level) : hint_(level) {}

// --- Finger ---

// A mouse points at whole window coordinates: the bot rounds as a mouse would, and keeps the
// world point the game will see for it, so that its sums agree with the game's.
engine::Vector3 Bot::Press(engine::RawPointerKind kind, engine::Vector3 world) {
  const engine::Camera* camera = engine::Camera::main();
  if (!camera) return world;
  engine::PointerBoundary& boundary = engine::PointerBoundary::Get();
  const engine::Vector2 window = boundary.WindowPointFor(camera->WorldToScreenPoint(world));
  const engine::Vector2 rounded{std::round(window.x), std::round(window.y)};
  boundary.Enter({kind, rounded.x, rounded.y});
  const engine::Vector2 pixel = boundary.PixelPointFor(rounded);
  engine::Vector3 seen = camera->ScreenToWorldPoint(pixel);
  seen.z = world.z;
  return seen;
}

void Bot::Down(engine::Vector3 world) {
  finger_ = Press(engine::RawPointerKind::MouseDown, world);
  down_ = true;
  ++presses_;
}

void Bot::MoveTo(engine::Vector3 world) {
  finger_ = Press(engine::RawPointerKind::MouseMove, world);
  moved_ = moved_ || down_;
}

void Bot::Up() {
  if (!down_) return;
  down_ = false;
  Press(engine::RawPointerKind::MouseUp, finger_);
}

// --- Per frame ---

void Bot::TrackRest(const DragDrop* tool) {
  if (!tool) return;
  const engine::Vector3 p = tool->transform()->position();
  restFrames_ = Planar(p, lastToolPos_) < 1e-4f ? restFrames_ + 1 : 0;
  lastToolPos_ = p;
}

void Bot::Tick() {
  if (Level* hint = hint_.get()) {
    PlayHintLevel(*hint);
    return;
  }
  LevelMakeUp* level = level_.get();
  MakeupStepData* step = level ? level->CurrentStepData() : nullptr;
  if (!step || level->isSetup) return;
  if (level->currentStep != stepIndex_) {  // a new step: start clean
    Up();
    stepIndex_ = level->currentStep;
    zone_ = nullptr;
    path_.clear();
    pathAt_ = 0;
    rubPass_ = 0;
    drawWait_ = 0;
  }
  DragDrop* tool = step->tool.get();
  TrackRest(tool);
  if (level->gameState != GameState::IDLE || level->finishState || level->changeState) {
    // An action that takes the tool out of the hand ends the drag; a person lifts the finger
    // then too.
    if (down_ && step->makeupStepType != MakeupStepType::DRAW && (!tool || !Follows(*tool))) Up();
    return;
  }
  switch (step->makeupStepType) {
    case MakeupStepType::DRAG: PlayDrag(*step); break;
    case MakeupStepType::ERASE:
    case MakeupStepType::RESTORE: PlayRub(*step); break;
    case MakeupStepType::DRAW: PlayDraw(*step); break;
    case MakeupStepType::AUTO: Up(); break;
  }
}

bool Bot::Follows(const DragDrop& tool) const {
  const engine::Vector3 held = grabTool_ + (finger_ - grabFinger_);
  return Planar(tool.transform()->position(), held) <= kFollowSlack;
}

bool Bot::HoldTool(DragDrop& tool) {
  if (down_) {
    if (Follows(tool)) {
      // Until the finger has moved, a tool that stays put proves nothing: nudge it once.
      if (!moved_) {
        if (++pressFrames_ > kPressTimeout) {
          Up();  // the press never took the tool
          return false;
        }
        if (pressFrames_ >= 2) MoveTo(finger_ + engine::Vector3{0.0f, kNudge, 0.0f});
        return false;
      }
      return true;
    }
    Up();  // the tool went its own way (an action took it), or the press missed it
    return false;
  }
  if (!Usable(&tool) || restFrames_ < kRestBeforePress) return false;
  pressFrames_ = 0;
  moved_ = false;
  grabTool_ = tool.transform()->position();
  Down(grabTool_);
  grabFinger_ = finger_;
  return false;
}

bool Bot::SteerWorkingPoint(const MakeupStepData& step, DragDrop& tool, engine::Vector3 goal) {
  // A held tool sits at (tool at press) + (finger - finger at press); its working point keeps
  // its offset from the tool, so the finger that puts the working point on `goal` is known.
  return SteerPoint(tool, WorkingPoint(step, tool) - tool.transform()->position(), goal);
}

bool Bot::SteerPoint(DragDrop& tool, engine::Vector3 offset, engine::Vector3 goal) {
  const engine::Vector3 wanted = grabFinger_ + (goal - offset - grabTool_);
  const float left = Planar(wanted, finger_);
  if (left <= kArrived) return Planar(tool.transform()->position() + offset, goal) <= kArrived * 4;
  const float move = std::min(left, kStep);
  engine::Vector3 next = finger_ + (wanted - finger_) * (move / left);
  next.z = finger_.z;
  MoveTo(next);
  return false;
}

void Bot::PlayDrag(MakeupStepData& step) {
  DragDrop* tool = step.tool.get();
  if (!tool) return;
  const MakeupStepInfo* zone = nullptr;
  for (const auto& ref : step.stepInfo)
    if (ref && !ref->isFinish && ref->target && ref->gameObject()->activeInHierarchy()) {
      zone = ref.get();
      break;
    }
  if (!zone) return;
  if (zone != zone_) {
    zone_ = zone;
    zoneFrames_ = 0;
  }
  if (!HoldTool(*tool)) return;
  if (++zoneFrames_ > kGiveUpFrames) {  // the zone does not take: lift, and come again
    zoneFrames_ = 0;
    Up();
    return;
  }
  SteerWorkingPoint(step, *tool, zone->target->position());
}

void Bot::PlanRows(const MakeupStepInfo& zone) {
  path_.clear();
  pathAt_ = 0;
  const engine::ScratchMask* mask = zone.sc.get();
  if (!mask || mask->width() <= 0) return;
  engine::Vector2 c[4];
  mask->WorldCorners(c);  // bottom-left, bottom-right, top-right, top-left
  const engine::Vector2 across = c[1] - c[0];
  const engine::Vector2 up = c[3] - c[0];
  const float widthWorld = std::hypot(across.x, across.y);
  const float heightWorld = std::hypot(up.x, up.y);
  const float brush = mask->brushRadius * widthWorld / static_cast<float>(mask->width());
  const float spacing = std::max(brush * 1.3f, 0.02f);
  const int rows = std::max(1, static_cast<int>(std::ceil(heightWorld / spacing)));
  const float shift = (rubPass_ % 2) * 0.5f;  // later passes run between the earlier rows
  for (int r = 0; r <= rows; ++r) {
    const float v = std::clamp((static_cast<float>(r) + shift) / static_cast<float>(rows), 0.0f, 1.0f);
    const engine::Vector2 a = c[0] + up * v;
    const engine::Vector2 b = a + across;
    const bool forth = r % 2 == 0;
    path_.push_back({forth ? a.x : b.x, forth ? a.y : b.y, 0});
    path_.push_back({forth ? b.x : a.x, forth ? b.y : a.y, 0});
  }
  ++rubPass_;
}

void Bot::PlayRub(MakeupStepData& step) {
  DragDrop* tool = step.tool.get();
  if (!tool) return;
  const MakeupStepInfo* zone = nullptr;
  for (const auto& ref : step.stepInfo)
    if (ref && !ref->isFinish && ref->sc) {
      zone = ref.get();
      break;
    }
  if (!zone) return;
  if (!HoldTool(*tool)) return;
  if (zone != zone_ || pathAt_ >= path_.size()) {
    zone_ = zone;
    PlanRows(*zone);
    if (path_.empty()) return;
  }
  if (SteerWorkingPoint(step, *tool, path_[pathAt_])) ++pathAt_;
}

void Bot::PlayDraw(MakeupStepData& step) {
  const MakeupStepInfoDraw* zone = nullptr;
  for (const auto& ref : step.stepInfo)
    if (const auto* draw = dynamic_cast<const MakeupStepInfoDraw*>(ref.get());
        draw && !draw->isFinish && draw->drawObject && draw->gameObject()->activeInHierarchy()) {
      zone = draw;
      break;
    }
  if (!zone) return;
  if (drawWait_ > 0) {
    --drawWait_;
    return;
  }
  if (path_.empty()) {
    // An arch from the shape's left end to its right end through its middle, as a brow is drawn.
    const engine::Bounds2D b = zone->drawObject->bounds();
    const float h = b.size().y;
    const engine::Vector2 mid = b.center();
    for (int i = 0; i <= kStrokePoints; ++i) {
      const float t = static_cast<float>(i) / kStrokePoints;
      const float x = b.min.x + (b.max.x - b.min.x) * t;
      const float y = mid.y - 0.25f * h + 0.8f * h * std::sin(kPi * t);
      path_.push_back({x, y, 0});
    }
    pathAt_ = 0;
  }
  if (!down_) {
    Down(path_[0]);
    pathAt_ = 1;
    return;
  }
  if (pathAt_ < path_.size()) {
    MoveTo(path_[pathAt_++]);
    return;
  }
  Up();  // judged when the finger lifts; if the step goes on, draw again after a pause
  path_.clear();
  drawWait_ = kDrawRetryFrames;
}

// --- Hint-and-drag levels ---

void Bot::PlayHintLevel(Level& level) {
  // The step the hand points at: the first counted one not won whose dependencies are won.
  int32_t next = -1;
  for (size_t i = 0; i < level.stepDatas.size() && next < 0; ++i) {
    const StepData& s = level.stepDatas[i];
    if (s.isPass || !s.isTrue) continue;
    bool ready = true;
    for (const int32_t d : s.listIndexDependent)
      if (d >= 0 && static_cast<size_t>(d) < level.stepDatas.size() && !level.stepDatas[static_cast<size_t>(d)].isPass)
        ready = false;
    if (ready) next = static_cast<int32_t>(i);
  }
  if (next != stepIndex_) {
    Up();
    stepIndex_ = next;
    zoneFrames_ = 0;
    farGoal_.reset();
  }
  const engine::GameObject* group = level.itemGroup.get();
  StepData* step = next >= 0 ? &level.stepDatas[static_cast<size_t>(next)] : nullptr;
  engine::GameObject* item = step ? step->item.get() : nullptr;
  DragDrop* tool = item ? item->GetComponent<DragDrop>() : nullptr;
  TrackRest(tool);
  if (!tool || !step->target || level.isWin || level.isLockAction || !group || !group->activeInHierarchy()) {
    Up();  // nothing to do, or the level is playing a drop: hands off
    return;
  }
  if (step->interactType == InteractType::TOUCH) {
    // A tap: down on the item, up in the next frame.
    if (down_) Up();
    else if (Usable(tool) && restFrames_ >= kRestBeforePress) Down(tool->transform()->position());
    return;
  }
  if (!HoldTool(*tool)) return;
  if (++zoneFrames_ > kGiveUpFrames) {  // the drop does not take: lift, and come again
    zoneFrames_ = 0;
    farGoal_.reset();
    Up();
    return;
  }
  const engine::Vector3 target = step->target->position();
  engine::Vector3 goal = target;
  if (step->interactType == InteractType::FAR) {
    if (!farGoal_) farGoal_ = FarPoint(tool->transform()->position(), target, step->distance);
    goal = *farGoal_;
  }
  goal.z = tool->transform()->position().z;
  if (SteerPoint(*tool, {}, goal)) Up();  // there: let go, and the level judges the drop
}

engine::Vector3 Bot::FarPoint(engine::Vector3 item, engine::Vector3 target, float distance) const {
  const engine::Camera* camera = engine::Camera::main();
  if (!camera) return target + engine::Vector3{distance + 0.5f, 0, 0};
  const float halfHeight = camera->orthographicSize;
  const float halfWidth = halfHeight * camera->aspect();
  const engine::Vector3 centre = camera->transform()->position();
  constexpr float kInset = 0.8f;   // away from the screen's edges
  constexpr float kMargin = 0.4f;  // past the threshold, as a person overshoots
  constexpr int kGrid = 12;
  std::optional<engine::Vector3> best;
  for (int gx = 0; gx <= kGrid; ++gx)
    for (int gy = 0; gy <= kGrid; ++gy) {
      // The middle band of the screen: the HUD's buttons sit along its top and bottom.
      const engine::Vector3 p{centre.x - halfWidth + kInset + (2 * (halfWidth - kInset)) * static_cast<float>(gx) / kGrid,
                              centre.y - halfHeight * 0.6f + 1.2f * halfHeight * static_cast<float>(gy) / kGrid, item.z};
      if (Planar(p, target) < distance + kMargin) continue;
      if (!best || Planar(p, item) < Planar(*best, item)) best = p;
    }
  return best.value_or(target + engine::Vector3{distance + kMargin, 0, 0});
}

}  // namespace lumora
