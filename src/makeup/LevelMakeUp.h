#pragma once
// The makeover level: the component at the root of every makeover level template. One live
// copy per played stage runs the template's steps one after the other on its character, from
// the first step's intro to the win sequence, and then posts WinLevel.
//
// It is a small state machine over GameState, driven from two sides: once per frame Update
// looks at the state and starts the next piece of work (HandleState), and routines (intro,
// tool actions, final, next step, win) run over several frames and move the state on when
// they finish. `changeState` says a routine owns the level; `isSetup` keeps the dispatch,
// step saving and sound cues off while the level is set up or replays saved steps.
//
// One step, frame by frame (no saved progress, a drag step):
//   when                           | state  | what happens
//   ~0.6 s after Start             | NONE   | SetupLevel posts HideSplash; INTRO is requested
//   next frame                     | INTRO  | DisplayIntro: zoom |c - t| x 0.3 s, intro anims,
//                                  |        | tool falls in, tool intro anim; then IDLE
//   every frame                    | IDLE   | zone pass; the tool reaching a zone requests
//                                  |        | ACTION and starts the zone's action routine
//   action routine ends            | ACTION | IDLE again (the first request wins)
//   frame after the last zone      | IDLE   | finishState: tool locked, FINAL (step saved)
//   next frame                     | FINAL  | DisplayFinal: fly-away, final anims, slot
//                                  |        | changes, then SetupNextStep -> INTRO, or HandleWin
//
// State requests (SwitchState): NONE, PAUSE and values outside 1..4 always apply; INTRO only
// from NONE or FINAL, IDLE from INTRO or ACTION, ACTION from IDLE, FINAL from IDLE (saving the
// step first unless it is an item of a choice). A refused request logs
// "[STATE] ERROR: <current> to <requested>" and changes nothing; routines that request a state
// that is often current already (IDLE after every scratch action) rely on that.
//
// Bus handlers (Normal tier, registered in OnEnable in this order, removed in OnDisable):
// HideSplash, WinDraw, ChooseItem, ConfirmItem, ConfirmMainItem.
// Posts: HideSplash(true), ShowInterBetweenStep, SelectItem, SelectMainItem,
// RequestConfirmItem, ChangeBGWin, WinLevel, and ShowTutorial for the HUD's pointing hand:
// [working point, spot] while a step waits (the first time a kind of step is met in a run,
// and after kHintAfterSeconds of game time without progress), [] when it should go.

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/GameState.h"
#include "makeup/MakeupStepData.h"
#include "model/SlotChange.h"
#include "platform/math/Math.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/skeleton/AnimationReference.h"

namespace engine {
class SkeletonAnimation;
class SpriteRenderer;
}  // namespace engine

namespace lumora {

class DragDrop;
class MakeupStepInfo;

class LevelMakeUp : public engine::Component {
 public:
  static constexpr double kHintAfterSeconds = 6;  // game time without progress before the hand returns
  // The shares of the screen's height that the HUD's top bar and the advert banner cover: a
  // zoomed step keeps its tool and zones out from under them.
  static constexpr float kHudTopShare = 0.11f;
  static constexpr float kHudBottomShare = 0.08f;

  // --- Content (set in the level template) ---
  std::vector<MakeupStepData> stepDatas;    // playing order; reordered and shrunk while playing
  std::vector<SlotChange> setupForSpecial;  // applied when the special step is played last
  float zoomFinish = 0.8f;                  // camera zoom of the win sequence
  engine::Ref<engine::SkeletonAnimation> character;
  std::shared_ptr<const engine::AnimationReference> finishAnim;  // looped after the win
  engine::Ref<engine::SpriteRenderer> fadeWin;                   // covers the scene; faded to black and back
  bool hasSpecialStep = false;

  // --- Run time ---
  int32_t currentStep = 0;
  bool changeState = false;      // a routine owns the state: the dispatch does nothing
  bool finishState = false;      // the current step's zones are all done
  bool actionInScratch = false;  // a razor action runs during a scratch step
  GameState gameState = GameState::NONE;
  float totalChange = 0;            // scratch progress last acknowledged with a sound
  float currentChange = 0;          // scratch progress measured this frame
  int32_t currentMultipleStep = 0;  // first item of the choice in progress; 0: none
  bool isContinueSpecialStep = false;
  bool isSetup = true;

  // Called when popups open or close over the level; the level keeps running under them.
  void SetPopup(bool _isPopup);

  // --- State machine ---
  void SwitchState(GameState state);
  void HandleState();  // once per frame (Update), unless setting up or past the last step

  // --- Step flow (routines) ---
  engine::Routine SetupLevel();
  engine::Routine SetupNextStep(bool skip);
  engine::Routine SetupNormalStep();
  engine::Routine SetupStep();
  engine::Routine DisplayIntro(bool skip);
  engine::Routine DisplayFinal(bool skip);
  engine::Routine HandleWin();

  // --- Sound cues ---
  void HandleSound(GameState state, int32_t type);

  // --- Tool actions (routines; LevelMakeUpZones.cpp and LevelMakeUpTools.cpp) ---
  engine::Routine ToolNormal(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info, bool doNotWait);
  engine::Routine ToolNormalSetup(engine::Ref<MakeupStepInfo> info);
  engine::Routine ToolFacial(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info);
  engine::Routine ToolPimplePoping(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info);
  engine::Routine ToolLiceSpray(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info);
  engine::Routine ToolMaggotTweezers(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info);
  engine::Routine ToolLipSkin(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info);
  engine::Routine ToolChangePosition(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info);
  engine::Routine ToolHideTool(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info);
  engine::Routine ToolLensTool(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info);
  engine::Routine ToolRazor(engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> info);
  engine::Routine ToolCucumber(engine::Ref<DragDrop> tool);

  // --- Saved steps (LevelMakeUpProgress.cpp) ---
  void SaveStep();
  engine::Routine LoadSteps();
  engine::Routine LoadStep();

  // --- Item choices and the special step (LevelMakeUpProgress.cpp) ---
  void HandleMainSubStep();
  void ChooseItemHandler(const std::any& param);
  void ConfirmItemHandler(const std::any& param);
  void ConfirmMainItemHandler(const std::any& param);

  // --- Bus handlers ---
  void HideSplashHandler(const std::any& param);
  void WinDrawHandler(const std::any& param);

  // --- Engine hooks ---
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;   // starts SetupLevel, then stops every tracked sound
  void Update() override;  // the per-frame dispatch
  std::string TypeName() const override { return "LevelMakeUp"; }

  // The current step, or nullptr when `currentStep` is outside the list (after the last
  // item choice, for instance).
  MakeupStepData* CurrentStepData();

 private:
  // Zone passes of the IDLE state, by step type.
  void ZonePassDrag(MakeupStepData& step);
  void ZonePassErase(MakeupStepData& step);
  void ZonePassRestore(MakeupStepData& step);
  void ZonePassAuto(MakeupStepData& step);
  void ZonePassDraw(MakeupStepData& step);
  // Starts the drag routine that the step's treatment uses on a zone the tool reached.
  void StartDragRoutine(MakeupStep step, engine::Ref<DragDrop> tool, engine::Ref<MakeupStepInfo> zone);

  // The point every distance test and scratch of the current step uses.
  bool WorkingPoint(const MakeupStepData& step, engine::Vector3& out) const;
  // Tweens the camera to origin / zoom over |c - t| x 0.3 s; returns how long that takes. With
  // a step, a zoom in stops where the step's tool and zones still fit on the screen.
  float ZoomCamera(float zoom, const MakeupStepData* step);
  // Hides the tool by a delayed call (real time) that belongs to the tool: the next step that
  // takes the tool cancels it.
  static void HideToolAfter(const engine::Ref<DragDrop>& tool, float seconds);
  // hideToolBeforeNextStep hides the tool this late.
  static constexpr float kHideToolDelay = 0.5f;
  static void SetToolShown(const engine::Ref<DragDrop>& tool, bool shown);
  // Moves the tool so that the step's working point lands on `point`, over `time`.
  void Snap(DragDrop& tool, engine::Vector3 point, float time);
  // The first child of the zone's target (the exact landing point); logged when missing.
  engine::Transform* LandingPoint(const MakeupStepInfo& zone, const char* routine);
  // Posts SelectItem for the item choice that starts at the current step.
  void OpenItemChoice();
  // Moves the step at `index` to the end of the list.
  void MoveStepToEnd(int32_t index);
  // The current step is the last of the list, the level has a special step and it is that one.
  bool IsSpecialStepPlayedLast() const;
  bool IsLastStep() const;
  // The look of a zone once its step has treated it: a rub step's picture painted in or wiped
  // away; a drag zone's picture under a mask shown, or, without one, its spot taken away
  // (`hideScratch`).
  void ShowTreatedLook(const MakeupStepData& step, MakeupStepInfo& zone);
  void ShareZones(int32_t step, int32_t previous);
  void SetZoneList(int32_t step, std::vector<engine::Ref<MakeupStepInfo>> zones);

  // The HUD's pointing hand (LevelMakeUpHint.cpp), run every frame after the dispatch.
  void HandleHint();
  bool HintPath(const MakeupStepData& step, engine::Vector2& from, engine::Vector2& to) const;
  void ShowHint(const MakeupStepData& step);
  void HideHint();
  bool IsHeld(const MakeupStepData& step) const;  // the player holds the tool (or draws)

  std::vector<MakeupStep> halvedRuns_;  // main-sub-step runs already halved in this level
  float levelStartOrtho_ = 5;           // the camera's size when the level started
  bool hasStartOrtho_ = false;
  int32_t hintStep_ = -1;      // the step the hand's clock runs for; -1 between steps
  double hintSince_ = 0;       // game time of the step's last progress (or of the last hand)
  float hintProgress_ = 0;     // finished zones plus rub progress, as last seen
  bool isHintShown_ = false;   // the hand is up
  bool wasHeld_ = false;
};

}  // namespace lumora
