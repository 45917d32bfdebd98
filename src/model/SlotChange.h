#pragma once
// One change of the character's skeleton: show attachment `slotAttachment` on slot
// `slotChange`, or nothing when the attachment name is empty. Changes take effect at once and
// last until another change or the end of the level; nothing puts them back.

#include <string>
#include <vector>

namespace engine {
class Skeleton;
class SkeletonAnimation;
}  // namespace engine

namespace lumora {

struct SlotChange {
  std::string slotChange;      // the slot's name
  std::string slotAttachment;  // the attachment's name; empty: the slot shows nothing

  // Applies `changes` in list order to the character's skeleton. An entry naming a slot or
  // attachment the skeleton lacks is logged ("[SlotChange] ...") and skipped; the others
  // still apply. A missing character is logged once.
  static void ApplyAll(const std::vector<SlotChange>& changes, engine::SkeletonAnimation* character);
  static void ApplyAll(const std::vector<SlotChange>& changes, engine::Skeleton& skeleton);
};

}  // namespace lumora
