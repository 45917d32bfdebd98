#pragma once
// Registers the step model with the prefab format: the step enumerations (MakeupStep,
// MakeupStepType, GameState by name or number), the records SlotChange and MakeupAnimation,
// and the zone component MakeupStepInfo:
//
//   {"type": "MakeupStepInfo", "fields": {"distance": 0.5, "ratio": 0.8, "hideScratch": false,
//      "hideFirst": true, "hideToolBeforeNextStep": false, "soundType": 0, "isFinish": false,
//      "makeupAnimation": [{"spine": "Girl#SkeletonAnimation", "animation": "girl/ouch", "isLoop": false}]}}
//
// Both level kinds and the play objects build on these, so each of their registrations calls
// this one first; registering twice is harmless. MakeupStepInfo's `target` and `sc` are found
// when the zone wakes and are not read.

#include <memory>
#include <string_view>

namespace engine {
class AnimationReference;
class ComponentRegistry;
class FieldReader;
}  // namespace engine

namespace lumora {

class MakeupStepInfo;

void RegisterModelComponents(engine::ComponentRegistry& registry);

// The fields of a zone, for types that extend MakeupStepInfo (the drawing zone).
void ReadMakeupStepInfo(engine::FieldReader& f, MakeupStepInfo& zone);

// An animation field written "skeleton/animation" (the skeleton asset's name under
// assets/skeletons, then the animation's name; "" for none). Text without the slash, or an
// animation the skeleton lacks, fails the field; a missing skeleton asset is logged while
// validating and leaves the reference empty. An absent field leaves `out` as it was.
void ReadAnimation(engine::FieldReader& f, std::string_view field,
                   std::shared_ptr<const engine::AnimationReference>& out);

}  // namespace lumora
