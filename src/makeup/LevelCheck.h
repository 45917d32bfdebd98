#pragma once
// The load-time check of a makeover level template: the rules the level relies on and never
// checks while it plays. One message per broken rule, each naming the template, the object
// path inside it and the rule:
//
//   "Level_3: Level_3/Zones/Cheek: the zone has no child to serve as its target"
//   "Level_3: Level_3 stepDatas[2] \"lipstick\": changeSlot names slot \"lips\", which the character lacks"
//
// Rules: every zone object has a child (its target); every zone of an ERASE or RESTORE step
// has a scratch mask on or below it; zones whose routine lands the tool on the target's first
// child (lice spray, maggot tweezers, lip skin, liposuction) have that child; the first step
// does not copy zones; every step lists only zones that exist; every slot and attachment named
// by a SlotChange (changeSlot, changeSlotBefore, setupForSpecial) exists on the character;
// the steps of one item choice (multipleStep) and of one main-sub-step run are consecutive and
// no other step shares their treatment.
//
// The level loader checks each template it loads; `makeover check-content` checks them all.

#include <functional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Prefab;
}  // namespace engine

namespace lumora {

class LevelMakeUp;

class LevelCheck {
 public:
  // Checks a level object built from a template (woken or not). `templateName` heads every
  // message ("Level_3").
  static std::vector<std::string> Check(const LevelMakeUp& level, const std::string& templateName);
  // Builds a copy of the template under an inactive holder (so nothing of it wakes or plays),
  // checks it and destroys it at the end of the frame. A template without a LevelMakeUp at its
  // root gives one message saying so.
  static std::vector<std::string> Check(const engine::Prefab& levelTemplate);
  // Builds a copy of the template under an inactive holder, runs `check` on it (nullptr when
  // the template makes nothing) and destroys the copy at the end of the frame.
  static std::vector<std::string> OnCopy(const engine::Prefab& levelTemplate,
                                         const std::function<std::vector<std::string>(engine::GameObject*)>& check);
};

}  // namespace lumora
