#pragma once
// The fade group: one alpha, interactivity and raycast switch for a whole subtree. Alphas of
// nested groups multiply; a group that ignores its parents starts afresh. A group with
// blocksRaycasts off lets the finger pass through everything below it (to the UI underneath
// or the world); one that is only not interactable still takes the finger but its controls
// do not react.

#include <string>

#include "platform/scene/Component.h"

namespace engine {

class GameObject;

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // Effective values for an object from every enabled group on it and above it.
  static float AlphaFor(const GameObject& object);
  static bool InteractableFor(const GameObject& object);
  static bool BlocksRaycastsFor(const GameObject& object);

  std::string TypeName() const override { return "CanvasGroup"; }
};

}  // namespace engine
