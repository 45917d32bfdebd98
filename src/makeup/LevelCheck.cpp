/*
 * Checks the rules a makeover level relies on and returns a message for each fault found. OnCopy
 * builds a copy of a template under an inactive holder, passes it to a callback and then destroys
 * the holder; the template overload of Check uses it to reach the level on the copy's root.
 * Checker walks the steps with their zones and slot changes first, then looks at the list as a
 * whole for treatments whose steps must stand together.
 */
#include "makeup/LevelCheck.h"

#include <algorithm>
#include <functional>
#include <set>

#include "makeup/LevelMakeUp.h"
#include "model/MakeupStepInfo.h"
#include "platform/prefab/Prefab.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonData.h"

namespace lumora {

namespace {

// "Level_3/Zones/Cheek": from the level's own object down, whatever holds the level.
std::string PathFrom(const engine::Transform& root, const engine::Transform& t) {
  // Collected from the object upwards and joined in reverse, so the root's name comes first; for
  // the root itself the path is its name alone.
  std::vector<const engine::Transform*> chain;
  for (const engine::Transform* at = &t; at; at = at->parent()) {
    chain.push_back(at);
    if (at == &root) break;
  }
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += (*it)->gameObject()->name();
  }
  return path;
}

// Treatments that need two levels below the zone: the target, and under it the point the tool
// lands on.
bool UsesLandingPoint(MakeupStep step) {
  return step == MakeupStep::LICE_SPRAY || step == MakeupStep::MAGGOTS_TWEEZERS || step == MakeupStep::LIP_SKIN ||
         step == MakeupStep::LIPOSUCTION;
}

class Checker {
 public:
  Checker(const LevelMakeUp& level, std::string templateName)
      : level_(level), root_(*level.transform()), name_(std::move(templateName)) {}

  std::vector<std::string> Run() {
    const auto& steps = level_.stepDatas;
    for (size_t i = 0; i < steps.size(); ++i) CheckStep(i, steps[i]);
    CheckSlotChanges(levelPath(), "setupForSpecial", level_.setupForSpecial);
    CheckRun("item choice", [](const MakeupStepData& s) { return s.multipleStep; });
    CheckRun("main-sub-step run", [](const MakeupStepData& s) { return s.mainSubStep; });
    return std::move(messages_);
  }

 private:
  std::string levelPath() const { return PathFrom(root_, root_); }
  std::string StepPath(size_t i) const {
    return levelPath() + " stepDatas[" + std::to_string(i) + "] \"" + level_.stepDatas[i].name + "\"";
  }
  void Say(const std::string& where, const std::string& rule) {
    messages_.push_back(name_ + ": " + where + ": " + rule);
  }

  void CheckStep(size_t i, const MakeupStepData& step) {
    if (i == 0 && step.makeupStepCopy != MakeupStep::NONE)
      Say(StepPath(i), "the first step copies the zones of the step before it (makeupStepCopy " +
                           std::string(ToString(step.makeupStepCopy)) + "), but there is none");
    const bool scratch = step.makeupStepType == MakeupStepType::ERASE || step.makeupStepType == MakeupStepType::RESTORE;
    for (size_t z = 0; z < step.stepInfo.size(); ++z) {
      const MakeupStepInfo* zone = step.stepInfo[z].get();
      if (!zone) {
        Say(StepPath(i), "zone " + std::to_string(z) + " of stepInfo is missing");
        continue;
      }
      const std::string where = PathFrom(root_, *zone->transform());
      // The target is the zone's first child by position, not by name, so reordering a zone's
      // children changes what is checked here.
      const engine::Transform* target = zone->transform()->GetChild(0);
      if (!target) {
        // Several steps may list the same zone. The set makes a fault of the zone appear once,
        // under the zone's path, rather than once per step.
        if (reportedNoTarget_.insert(zone).second) Say(where, "the zone has no child to serve as its target");
      } else if (UsesLandingPoint(step.makeupStep) && !target->GetChild(0)) {
        if (reportedNoLanding_.insert(zone).second)
          Say(where, "the zone's target " + target->gameObject()->name() + " has no child for the " +
                         std::string(ToString(step.makeupStep)) + " tool to land on");
      }
      // The message names the first scratch step that uses the zone; later steps sharing it add
      // nothing.
      if (scratch && !zone->gameObject()->GetComponentInChildren<engine::ScratchMask>(true) &&
          reportedNoMask_.insert(zone).second)
        Say(where, "the zone of " + std::string(ToString(step.makeupStepType)) + " step " + std::to_string(i) +
                       " has no scratch mask on or below it");
    }
    CheckSlotChanges(StepPath(i), "changeSlot", step.changeSlot);
    CheckSlotChanges(StepPath(i), "changeSlotBefore", step.changeSlotBefore);
  }

  void CheckSlotChanges(const std::string& where, const char* field, const std::vector<SlotChange>& changes) {
    // Returning before the character is looked up lets a level without slot changes do without
    // one.
    if (changes.empty()) return;
    const engine::SkeletonAnimation* character = level_.character.get();
    const engine::SkeletonData* data = character ? character->skeletonDataAsset.get() : nullptr;
    if (!data) {
      // This point is reached for each non-empty list, so the flag keeps one missing character
      // from giving a message per list.
      if (!reportedNoCharacter_) Say(levelPath(), "slot changes are set, but the level has no character skeleton");
      reportedNoCharacter_ = true;
      return;
    }
    const engine::Skin* skin =
        character->initialSkinName.empty() ? nullptr : data->FindSkin(character->initialSkinName);
    for (const SlotChange& change : changes) {
      const int slot = data->SlotIndex(change.slotChange);
      if (slot < 0) {
        Say(where, std::string(field) + " names slot \"" + change.slotChange + "\", which the character (" +
                       data->name + ") lacks");
        continue;
      }
      if (change.slotAttachment.empty()) continue;  // hides the slot
      // Either skin is enough. If no initial skin is named, or the skeleton lacks it, skin is null
      // and the default skin alone decides.
      const bool found =
          (skin && skin->Find(slot, change.slotAttachment)) || data->defaultSkin().Find(slot, change.slotAttachment);
      if (!found)
        Say(where, std::string(field) + " names attachment \"" + change.slotAttachment + "\" for slot \"" +
                       change.slotChange + "\", which the character (" + data->name + ") lacks");
    }
  }

  // Every step of a treatment that has a step of the kind must be of the kind and stand in one
  // consecutive run: the level counts the treatment's steps in the whole list.
  void CheckRun(const char* kind, const std::function<bool(const MakeupStepData&)>& isOfKind) {
    const auto& steps = level_.stepDatas;
    std::set<int32_t> done;
    for (size_t i = 0; i < steps.size(); ++i) {
      const MakeupStep m = steps[i].makeupStep;
      // A treatment enters done at its first step of the kind and is judged once, over the whole
      // list. Inserting before testing the kind would pass over a treatment whose first step is
      // not of the kind.
      if (!isOfKind(steps[i]) || !done.insert(static_cast<int32_t>(m)).second) continue;
      std::vector<size_t> members;
      bool allOfKind = true;
      // Starts from 0 rather than i, because steps of the treatment that stand before i and are
      // not of the kind break the rule too.
      for (size_t j = 0; j < steps.size(); ++j) {
        if (steps[j].makeupStep != m) continue;
        members.push_back(j);
        allOfKind = allOfKind && isOfKind(steps[j]);
      }
      // The members ascend and include i, so front and back exist. Steps 2, 3 and 4 give 4 - 2 + 1
      // = 3, their number; steps 2, 3 and 5 give 4 for three members, which shows a gap.
      const bool consecutive = members.back() - members.front() + 1 == members.size();
      if (consecutive && allOfKind) continue;
      std::string list;
      for (size_t j : members) list += (list.empty() ? "" : ", ") + std::to_string(j);
      Say(StepPath(members.front()),
          std::string("the ") + kind + " of " + std::string(ToString(m)) +
              " is not one consecutive run of such steps (steps with that treatment: " + list + ")");
    }
  }

  const LevelMakeUp& level_;
  const engine::Transform& root_;
  std::string name_;
  std::vector<std::string> messages_;
  // One set per fault, so a zone reported for one can still be reported for another.
  std::set<const MakeupStepInfo*> reportedNoTarget_, reportedNoLanding_, reportedNoMask_;
  bool reportedNoCharacter_ = false;
};

}  // namespace

std::vector<std::string> LevelCheck::Check(const LevelMakeUp& level, const std::string& templateName) {
  return Checker(level, templateName).Run();
}

std::vector<std::string> LevelCheck::OnCopy(const engine::Prefab& levelTemplate,
                                            const std::function<std::vector<std::string>(engine::GameObject*)>& check) {
  engine::GameObject* holder = engine::GameObject::Create("LevelCheck");
  // Must come before Instantiate: under an active holder the copy's components could wake and
  // start to play.
  holder->SetActive(false);
  // The callback has to return its findings as text and keep no pointer into the copy, which goes
  // with its holder.
  std::vector<std::string> messages = check(levelTemplate.Instantiate(&holder->transform()));
  engine::GameObject::Destroy(holder);
  return messages;
}

// Accepts makeover levels only: a hint-and-drag template gets the message about the missing
// LevelMakeUp. LevelTemplateCheck::CheckTemplate takes both kinds.
std::vector<std::string> LevelCheck::Check(const engine::Prefab& levelTemplate) {
  const std::string name = levelTemplate.key();
  return OnCopy(levelTemplate, [&](engine::GameObject* copy) {
    if (const LevelMakeUp* level = copy ? copy->GetComponent<LevelMakeUp>() : nullptr) return Check(*level, name);
    return std::vector<std::string>{name + ": " + (copy ? copy->name() : levelTemplate.rootName()) +
                                    ": the template's root carries no LevelMakeUp"};
  });
}

}  // namespace lumora
