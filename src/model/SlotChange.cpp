/*
 * Puts a list of attachment changes onto a skeleton. The overload taking a character finds its
 * skeleton and passes the list to the other, which does the work.
 */
#include "model/SlotChange.h"

#include <exception>

#include "platform/log/Log.h"
#include "platform/skeleton/Skeleton.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace lumora {

void SlotChange::ApplyAll(const std::vector<SlotChange>& changes, engine::SkeletonAnimation* character) {
  // An empty list returns first, so a missing character is not logged when there is nothing to
  // change.
  if (changes.empty()) return;
  engine::Skeleton* skeleton = character ? character->Skeleton() : nullptr;
  if (!skeleton) {
    engine::Log::Error(character ? "[SlotChange] the character \"" + character->name() + "\" has no skeleton"
                                 : std::string("[SlotChange] the character is missing"));
    return;
  }
  ApplyAll(changes, *skeleton);
}

void SlotChange::ApplyAll(const std::vector<SlotChange>& changes, engine::Skeleton& skeleton) {
  for (const SlotChange& change : changes) {
    // Catching inside the loop confines a failure to its own entry.
    try {
      skeleton.SetAttachment(change.slotChange, change.slotAttachment);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("[SlotChange] ") + e.what());
    }
  }
}

}  // namespace lumora
