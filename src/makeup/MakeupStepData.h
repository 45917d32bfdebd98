#pragma once
// One step of a makeover level, as authored in the level template. Fields in the order the
// level content lists them.

#include <memory>
#include <string>
#include <vector>

#include "model/MakeupAnimation.h"
#include "model/MakeupStep.h"
#include "model/MakeupStepInfo.h"
#include "model/MakeupStepType.h"
#include "model/SlotChange.h"
#include "platform/scene/Object.h"
#include "platform/skeleton/AnimationReference.h"

namespace lumora {

class DragDrop;
class TimerGamePlay;

struct MakeupStepData {
  using AnimationRef = std::shared_ptr<const engine::AnimationReference>;

  std::string name;  // a label for the people who write levels
  MakeupStep makeupStep = MakeupStep::FACIAL_FOAM_SPRAY;
  MakeupStepType makeupStepType = MakeupStepType::DRAG;
  MakeupStep makeupStepCopy = MakeupStep::NONE;  // anything else: reuse the previous step's zones
  bool isHideFirst = true;
  std::vector<engine::Ref<MakeupStepInfo>> stepInfo;  // the step's zones, in order
  float zoomIn = 1.0f;                                // camera size = the screen's base size / zoomIn
  engine::Ref<DragDrop> tool;
  AnimationRef toolActionAnim;  // optional: once on the tool per treated zone
  AnimationRef toolIdleAnim;    // optional: looped while the tool waits
  AnimationRef toolIntroAnim;   // optional: once after the tool fell in
  AnimationRef toolSetupAnim;   // optional: looped while the tool falls in
  std::vector<MakeupAnimation> introAnimData;
  std::vector<MakeupAnimation> finalAnimData;
  bool passTimeFinal = false;                // do not wait for finalAnimData
  bool passTimeIntro = false;                // do not wait for introAnimData
  engine::Ref<engine::Transform> origin;     // the tool's working point
  engine::Ref<TimerGamePlay> timerGamePlay;  // optional: the CUCUMBER countdown
  bool canSkip = false;
  std::vector<SlotChange> changeSlot;        // applied when the step ends
  std::vector<SlotChange> changeSlotBefore;  // applied when the step's intro starts
  bool multipleStep = false;                 // one item of an item choice
  bool mainSubStep = false;                  // part of a run halved by the special step
  bool specialStep = false;                  // optional, offered to the player

  // --- Run time (the level's, never content) ---
  // Steps that took over the zones of the step before them (makeupStepCopy) hold the same
  // token as that step: the level keeps the zone lists of one token equal, as one shared list.
  std::shared_ptr<const int> zoneListShare;
};

}  // namespace lumora
