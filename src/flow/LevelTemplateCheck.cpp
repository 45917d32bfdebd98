/*
 * Reports, as text, which rules a level template breaks. CheckTemplate lets LevelCheck build a
 * throwaway copy, then hands a makeover level to LevelCheck and a hint-and-drag level to
 * HintChecker. HintChecker resolves the character's skeleton, its skin and the voice clip number
 * once in its constructor; Run then walks the steps and the level-wide fields and gathers messages
 * in one list. A broken rule does not stop the run, so one pass can report several.
 */
#include "flow/LevelTemplateCheck.h"

#include <filesystem>
#include <set>

#include "flow/Level.h"
#include "makeup/LevelCheck.h"
#include "makeup/LevelMakeUp.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/prefab/Prefab.h"
#include "platform/scene/GameObject.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonData.h"
#include "play/DragDrop.h"

namespace lumora {

namespace {

// Strict: the walk starts at the parent, so an object is not below itself.
bool Below(const engine::Transform& t, const engine::Transform& ancestor) {
  for (const engine::Transform* at = t.parent(); at; at = at->parent())
    if (at == &ancestor) return true;
  return false;
}

// Good for one Run, which moves the messages out. It keeps references to the level and the assets,
// so both must outlive it.
class HintChecker {
 public:
  HintChecker(const Level& level, std::string templateName, const LevelTemplateCheck::Assets& assets)
      : level_(level), name_(std::move(templateName)), assets_(assets) {
    // Without a character or skeleton data_ stays null and the slot and animation checks do
    // nothing; Run reports the cause once. skin_ is also null when no initial skin is named.
    const engine::SkeletonAnimation* character = level.anim.get();
    data_ = character ? character->skeletonDataAsset.get() : nullptr;
    if (data_ && !character->initialSkinName.empty()) skin_ = data_->FindSkin(character->initialSkinName);
    // The level names its clips after its stage, which is named as its template file is.
    const std::string stem = std::filesystem::path(name_).stem().string();
    // Drops the six characters of "Level_": "Level_12" gives "12", and the clips are looked up as
    // "lv12_1" and so on. A stem of six characters or fewer is used whole.
    number_ = stem.size() > 6 ? stem.substr(6) : stem;
  }

  std::vector<std::string> Run() {
    const std::string root = level_.gameObject()->name();
    const auto& steps = level_.stepDatas;
    if (steps.size() < 3)
      Say(root, "a hint-and-drag level has at least three steps (its item covers are made for the first three), this one has " +
                    std::to_string(steps.size()));
    if (!level_.itemGroup) Say(root, "itemGroup is not set");
    if (!data_) Say(root, "anim has no character skeleton");
    for (size_t i = 0; i < steps.size(); ++i) CheckStep(i);
    CheckOrder();
    CheckAnimations(root);
    CheckClips(root);
    return std::move(messages_);
  }

 private:
  void Say(const std::string& where, const std::string& rule) { messages_.push_back(name_ + ": " + where + ": " + rule); }
  std::string StepPath(size_t i) const {
    const engine::GameObject* item = level_.stepDatas[i].item.get();
    return level_.gameObject()->name() + " stepDatas[" + std::to_string(i) + "] (" + (item ? item->name() : "no item") + ")";
  }

  void CheckStep(size_t i) {
    const StepData& step = level_.stepDatas[i];
    const std::string where = StepPath(i);
    if (const engine::GameObject* item = step.item.get()) {
      if (!item->GetComponent<DragDrop>()) Say(where, "the item carries no DragDrop, so it cannot be dragged");
      if (!item->GetComponent<engine::Collider2D>()) Say(where, "the item has no 2D collider, so no finger can take it");
      if (const engine::GameObject* group = level_.itemGroup.get(); group && !Below(item->transform(), group->transform()))
        Say(where, "the item is not under the item group " + group->name() + " (it would show during the intro)");
    } else {
      Say(where, "the step has no item");
    }
    if (!step.target) Say(where, "the step has no target");
    if (step.interactType != InteractType::TOUCH && step.distance <= 0)
      Say(where, std::string(ToString(step.interactType)) + " needs a positive distance, not " + std::to_string(step.distance));
    // The sign is tested before the cast, since -1 as size_t would be a huge index. In a level of
    // four steps, step 1 may name 0, 2 or 3; -1, 1 and 4 are reported.
    for (const int32_t d : step.listIndexDependent)
      if (d < 0 || static_cast<size_t>(d) >= level_.stepDatas.size() || static_cast<size_t>(d) == i)
        Say(where, "listIndexDependent names step " + std::to_string(d) + ", which is no other step of the level");
    CheckSlotChanges(where, step.listSlotChange);
    CheckAnimation(where, "animName", step.animName);
    CheckAnimation(where, "animLoop", step.animLoop);
  }

  // Every counted step can be won once the steps it waits for are: a step that waits for
  // itself, through others or not, leaves the level unwinnable.
  void CheckOrder() {
    // Repeats passes, winning the steps whose dependencies are already won, until a pass wins
    // nothing. If step 0 waits for step 1 and step 1 for none, the first pass wins 1, the second
    // wins 0 and the third ends the loop. Two steps that wait for each other never enter the set.
    const auto& steps = level_.stepDatas;
    std::set<size_t> won;
    bool moved = true;
    while (moved) {
      moved = false;
      for (size_t i = 0; i < steps.size(); ++i) {
        if (won.count(i)) continue;
        bool ready = true;
        // Indexes out of range and a step naming itself are passed over: CheckStep has reported
        // them, and counting them here would give a second message for one mistake.
        for (const int32_t d : steps[i].listIndexDependent)
          if (d >= 0 && static_cast<size_t>(d) < steps.size() && static_cast<size_t>(d) != i && !won.count(static_cast<size_t>(d)))
            ready = false;
        if (ready) moved = won.insert(i).second;
      }
    }
    // Decoys take part in the ordering, since a counted step may wait for one, but only counted
    // steps are reported as stuck.
    for (size_t i = 0; i < steps.size(); ++i)
      if (steps[i].isTrue && !won.count(i))
        Say(StepPath(i), "the step can never be won: the steps it waits for wait for it");
  }

  void CheckSlotChanges(const std::string& where, const std::vector<SlotChange>& changes) {
    if (!data_) return;
    for (const SlotChange& change : changes) {
      const int slot = data_->SlotIndex(change.slotChange);
      if (slot < 0) {
        Say(where, "listSlotChange names slot \"" + change.slotChange + "\", which the character (" + data_->name + ") lacks");
        continue;
      }
      if (change.slotAttachment.empty()) continue;
      // The initial skin is asked first and the default skin fills in, so an attachment is missing
      // only if both lack it. The one found decides which picture is tested below.
      const engine::Attachment* a = skin_ ? skin_->Find(slot, change.slotAttachment) : nullptr;
      if (!a) a = data_->defaultSkin().Find(slot, change.slotAttachment);
      if (!a) {
        Say(where, "listSlotChange names attachment \"" + change.slotAttachment + "\" for slot \"" + change.slotChange +
                       "\", which the character (" + data_->name + ") lacks");
      } else if (a->isPicture() && assets_.hasPicture && !assets_.hasPicture(a->image)) {
        Say(where, "the attachment \"" + change.slotAttachment + "\" shows the picture " + a->image +
                       ", which does not exist (images/" + a->image + ".png)");
      }
    }
  }

  void CheckAnimation(const std::string& where, const std::string& field, const std::string& animation) {
    if (!data_ || animation.empty() || data_->FindAnimation(animation)) return;
    Say(where, field + " names the animation \"" + animation + "\", which the character (" + data_->name + ") lacks");
  }

  void CheckAnimations(const std::string& root) {
    CheckAnimation(root, "introAnim", level_.introAnim);
    CheckAnimation(root, "finalAnim", level_.finalAnim);
    CheckAnimation(root, "loopfinalAnim", level_.loopfinalAnim);
    // This name is fixed rather than a field of the level, and is required only when there is an
    // intro.
    if (!level_.introAnim.empty()) CheckAnimation(root, "idle after the intro", "idle");
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        {"orderAnim", &level_.orderAnim}, {"orderLoop", &level_.orderLoop}, {"beforeIdleAnim", &level_.beforeIdleAnim}};
    for (const auto& [field, list] : lists)
      for (size_t n = 0; n < list->size(); ++n)
        CheckAnimation(root, std::string(field) + "[" + std::to_string(n) + "]", (*list)[n]);
  }

  void Clip(const std::string& where, const std::string& clip) {
    // A caller that leaves hasClip unset skips the clip checks; calling an empty std::function
    // would throw.
    if (assets_.hasClip && !assets_.hasClip(clip)) Say(where, "the voice clip " + clip + " is no clip under Sounds");
  }

  // The clips the level plays, as it names them: by step (or win order), the extra and loop
  // lines by win order, the intro's and the final's.
  void CheckClips(const std::string& root) {
    const std::string lv = "lv" + number_;
    if (!level_.introAnim.empty()) Clip(root, lv + "_intro");
    const auto& steps = level_.stepDatas;
    // With isOrderAnim on, the clips are numbered from 1 up to the number of steps; off, by each
    // step's own index plus one. In "Level_8" a step with index 4 then needs "lv8_5" wherever it
    // stands in the list.
    for (size_t i = 0; i < steps.size(); ++i)
      Clip(StepPath(i), lv + "_" + std::to_string(level_.isOrderAnim ? i + 1 : static_cast<size_t>(steps[i].index) + 1));
    // Empty entries need no clip but keep their place in the numbering: with an empty first entry
    // and a filled second one, only "lv8_2_b" is looked up.
    if (level_.isBeforeIdleAnim)
      for (size_t n = 0; n < level_.beforeIdleAnim.size(); ++n)
        if (!level_.beforeIdleAnim[n].empty()) Clip(root + " beforeIdleAnim[" + std::to_string(n) + "]", lv + "_" + std::to_string(n + 1) + "_b");
    if (level_.isOrderAnimLoop)
      for (size_t n = 0; n < level_.orderLoop.size(); ++n)
        if (!level_.orderLoop[n].empty()) Clip(root + " orderLoop[" + std::to_string(n) + "]", lv + "_" + std::to_string(n + 1) + "_l");
    // Looked up for every level, whether or not finalAnim is set.
    Clip(root, lv);
  }

  const Level& level_;
  std::string name_;
  const LevelTemplateCheck::Assets& assets_;
  const engine::SkeletonData* data_ = nullptr;
  const engine::Skin* skin_ = nullptr;
  std::string number_;
  std::vector<std::string> messages_;
};

}  // namespace

std::vector<std::string> LevelTemplateCheck::Check(const Level& level, const std::string& templateName,
                                                   const Assets& assets) {
  return HintChecker(level, templateName, assets).Run();
}

// The makeover component is looked for first, so a root carrying both kinds is checked as a
// makeover level only. If no copy was made, the message takes the root's name from the template.
std::vector<std::string> LevelTemplateCheck::CheckTemplate(const engine::Prefab& levelTemplate, const Assets& assets) {
  const std::string name = levelTemplate.key();
  return LevelCheck::OnCopy(levelTemplate, [&](engine::GameObject* copy) {
    if (const LevelMakeUp* makeover = copy ? copy->GetComponent<LevelMakeUp>() : nullptr)
      return LevelCheck::Check(*makeover, name);
    if (const Level* hint = copy ? copy->GetComponent<Level>() : nullptr) return Check(*hint, name, assets);
    return std::vector<std::string>{name + ": " + (copy ? copy->name() : levelTemplate.rootName()) +
                                    ": the template's root carries neither LevelMakeUp nor Level"};
  });
}

}  // namespace lumora
