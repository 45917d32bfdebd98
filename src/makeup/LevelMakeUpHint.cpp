// The pointing hand of the HUD while a step waits for the player: where to take the tool and
// where to bring it. It is shown the first time a kind of step is met in this run, and again
// whenever the step has gone kHintAfterSeconds of game time without progress; it goes away as
// soon as the player takes the tool or the step moves on. The HUD draws it (ShowTutorial with
// the two world points; an empty list hides it).
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "core/EventDispatcher.h"
#include "makeup/LevelMakeUp.h"
#include "model/MakeupStepInfo.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/scene/ClassState.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"
#include "play/DragDrop.h"
#include "play/DrawCondition.h"
#include "play/MakeupStepInfoDraw.h"

namespace lumora {

namespace {

// The kinds of step (treatment and way of playing) whose hand has been shown in this run.
struct LevelMakeUpHintState {
  std::set<std::pair<int32_t, int32_t>> shownKinds;
};

LevelMakeUpHintState& HintState() { return engine::ClassState<LevelMakeUpHintState>(); }

engine::Vector2 Planar(engine::Vector3 p) { return {p.x, p.y}; }

const MakeupStepInfo* FirstOpenZone(const MakeupStepData& step) {
  for (const auto& ref : step.stepInfo)
    if (ref && !ref->isFinish && ref->gameObject()->activeInHierarchy()) return ref.get();
  return nullptr;
}

// Where a rub zone is to be worked: the middle of its picture.
engine::Vector2 MiddleOf(const MakeupStepInfo& zone) {
  if (const engine::ScratchMask* mask = zone.sc.get()) {
    engine::Vector2 corners[4];
    mask->WorldCorners(corners);
    return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
  }
  return Planar(zone.target ? zone.target->position() : zone.transform()->position());
}

// The point nearest to `tip` at which the tool can be pressed: the tip itself when it lies on
// the tool's collider, else a point a little inside the collider on the way from the tip to
// the tool's middle. A tool without a collider is held at the tip.
engine::Vector2 GripNear(const DragDrop& tool, engine::Vector2 tip) {
  const engine::Collider2D* collider = tool.gameObject()->GetComponent<engine::Collider2D>();
  if (!collider || collider->OverlapPoint(tip)) return tip;
  const engine::Vector2 middle = Planar(tool.transform()->position());
  constexpr int kSteps = 64;
  constexpr float kInside = 0.15f;  // world units past the edge, so a finger's press is on the tool
  for (int i = 1; i <= kSteps; ++i) {
    const float t = static_cast<float>(i) / kSteps;
    const engine::Vector2 p{tip.x + (middle.x - tip.x) * t, tip.y + (middle.y - tip.y) * t};
    if (!collider->OverlapPoint(p)) continue;
    const float left = engine::Vector2::Distance(p, middle);
    const float in = std::min(kInside, left);
    if (left <= 0) return p;
    return {p.x + (middle.x - p.x) * in / left, p.y + (middle.y - p.y) * in / left};
  }
  return middle;
}

}  // namespace

bool LevelMakeUp::HintPath(const MakeupStepData& step, engine::Vector2& from, engine::Vector2& to) const {
  const MakeupStepInfo* zone = FirstOpenZone(step);
  if (!zone) return false;
  if (step.makeupStepType == MakeupStepType::DRAW) {
    // Along the guide: from its first dot to its last, as the stroke should go.
    const auto* draw = dynamic_cast<const MakeupStepInfoDraw*>(zone);
    std::vector<engine::Vector2> dots;
    if (draw)
      for (const auto& hint : draw->hints)
        if (hint) dots.push_back(Planar(hint->transform()->position()));
    if (dots.size() < 2) return false;
    std::sort(dots.begin(), dots.end(), [](engine::Vector2 a, engine::Vector2 b) { return a.x < b.x; });
    from = dots.front();
    to = dots.back();
    return true;
  }
  engine::Vector3 working;
  if (!step.tool || !WorkingPoint(step, working)) return false;
  const engine::Vector2 spot = step.makeupStepType == MakeupStepType::DRAG
                                   ? Planar(zone->target ? zone->target->position() : zone->transform()->position())
                                   : MiddleOf(*zone);
  // The finger takes the tool as near to its working point as the tool can be held, and goes
  // where that grip must be for the working point to land on the spot: a player who copies the
  // hand treats the spot, also with a tool whose tip (a spray's nozzle) lies beyond its body.
  from = GripNear(*step.tool, Planar(working));
  to = {spot.x + from.x - working.x, spot.y + from.y - working.y};
  return true;
}

void LevelMakeUp::ShowHint(const MakeupStepData& step) {
  engine::Vector2 from, to;
  if (!HintPath(step, from, to)) return;
  EventDispatcher::Instance().PostEvent(EventID::ShowTutorial, std::vector<engine::Vector2>{from, to});
  isHintShown_ = true;
}

void LevelMakeUp::HideHint() {
  if (!isHintShown_) return;
  isHintShown_ = false;
  EventDispatcher::Instance().PostEvent(EventID::ShowTutorial, std::vector<engine::Vector2>{});
}

bool LevelMakeUp::IsHeld(const MakeupStepData& step) const {
  if (step.makeupStepType == MakeupStepType::DRAW) {
    const DrawCondition* pen = gameObject()->GetComponentInChildren<DrawCondition>();
    return pen && pen->isDrawing;
  }
  const DragDrop* tool = step.tool.get();
  return tool && tool->isDragging && !tool->isLock;
}

void LevelMakeUp::HandleHint() {
  const MakeupStepData* step = CurrentStepData();
  const bool waiting = step && !isSetup && !finishState && step->makeupStepType != MakeupStepType::AUTO &&
                       (gameState == GameState::IDLE || gameState == GameState::ACTION);
  if (!waiting) {
    HideHint();
    if (gameState != GameState::ACTION) hintStep_ = -1;
    return;
  }
  const double now = engine::Engine::Get().clock().time();
  const auto finished = std::count_if(step->stepInfo.begin(), step->stepInfo.end(),
                                      [](const engine::Ref<MakeupStepInfo>& z) { return z && z->isFinish; });
  const float progress = static_cast<float>(finished) + currentChange;
  const bool held = IsHeld(*step);
  if (hintStep_ != currentStep) {  // the step's first waiting frame
    hintStep_ = currentStep;
    hintProgress_ = progress;
    hintSince_ = now;
    wasHeld_ = held;
    const std::pair<int32_t, int32_t> kind{static_cast<int32_t>(step->makeupStep),
                                           static_cast<int32_t>(step->makeupStepType)};
    if (HintState().shownKinds.insert(kind).second) ShowHint(*step);
    return;
  }
  if (gameState == GameState::ACTION || progress != hintProgress_) {
    hintProgress_ = progress;
    hintSince_ = now;
    HideHint();
  } else if (held && !wasHeld_) {
    HideHint();  // taken: the hand has done its work
  } else if (!isHintShown_ && now - hintSince_ >= kHintAfterSeconds) {
    ShowHint(*step);
    hintSince_ = now;
  }
  wasHeld_ = held;
}

}  // namespace lumora
