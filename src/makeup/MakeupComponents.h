#pragma once
// Registers the makeover level and its step model with the prefab format, so level templates
// are plain JSON files:
//
//   {"type": "LevelMakeUp", "fields": {
//      "zoomFinish": 0.8, "hasSpecialStep": false,
//      "character": "Girl#SkeletonAnimation", "finishAnim": "girl/happy",
//      "fadeWin": "Fade#SpriteRenderer",
//      "setupForSpecial": [{"slotChange": "bow", "slotAttachment": ""}],
//      "stepDatas": [{
//        "name": "foam", "makeupStep": "FACIAL_FOAM_SPRAY", "makeupStepType": "DRAG",
//        "makeupStepCopy": "NONE", "isHideFirst": true, "zoomIn": 1.2,
//        "stepInfo": ["Zones/Cheek#MakeupStepInfo"], "tool": "Tools/Bottle#DragDrop",
//        "origin": "Tools/Bottle/Tip", "timerGamePlay": null,
//        "toolActionAnim": "spray_bottle/action", "toolIdleAnim": "spray_bottle/idle",
//        "toolIntroAnim": "", "toolSetupAnim": "",
//        "introAnimData": [{"spine": "Girl#SkeletonAnimation", "animation": "girl/intro", "isLoop": false}],
//        "finalAnimData": [], "passTimeFinal": false, "passTimeIntro": false, "canSkip": false,
//        "changeSlot": [{"slotChange": "foam", "slotAttachment": "foam"}], "changeSlotBefore": [],
//        "multipleStep": false, "mainSubStep": false, "specialStep": false}]}}
//   {"type": "MakeupStepInfo", "fields": {"distance": 0.5, "ratio": 0.8, "hideScratch": false,
//      "hideFirst": true, "hideToolBeforeNextStep": false, "soundType": 0, "isFinish": false,
//      "makeupAnimation": [{"spine": "Girl#SkeletonAnimation", "animation": "girl/ouch"}]}}
//
// Animation references are written "skeleton/animation" (the skeleton asset's name under
// assets/skeletons, then the animation's name; "" for none). A reference to an animation the
// skeleton lacks, or text without the slash, rejects the template; a missing skeleton asset
// is logged when the template loads and the reference stays empty. Enumerations take their
// names or numbers.
// MakeupStepInfo's `target` and `sc` are found when the zone wakes and are not read.

namespace engine {
class ComponentRegistry;
class FieldReader;
}  // namespace engine

namespace lumora {

class MakeupStepInfo;

void RegisterMakeupComponents(engine::ComponentRegistry& registry);

// The fields of a zone, for types that extend MakeupStepInfo (the drawing zone).
void ReadMakeupStepInfo(engine::FieldReader& f, MakeupStepInfo& zone);

}  // namespace lumora
