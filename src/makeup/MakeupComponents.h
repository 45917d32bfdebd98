#pragma once
// Registers the makeover level and its step records with the prefab format (after the shared
// step model, see model/ModelComponents.h), so level templates are plain JSON files:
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
//
// Animation references are written "skeleton/animation" (the skeleton asset's name under
// assets/skeletons, then the animation's name; "" for none). A reference to an animation the
// skeleton lacks, or text without the slash, rejects the template; a missing skeleton asset
// is logged when the template loads and the reference stays empty. Enumerations take their
// names or numbers.

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace lumora {

void RegisterMakeupComponents(engine::ComponentRegistry& registry);

}  // namespace lumora
