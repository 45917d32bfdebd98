#include "platform/ui/CanvasGroup.h"

#include "platform/scene/GameObject.h"

namespace engine {

namespace {
// Calls fn for every enabled group from `object` up, stopping after one that ignores its parents.
template <class Fn>
void WalkGroups(const GameObject& object, Fn&& fn) {
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    bool stop = false;
    for (const auto& c : t->gameObject()->components()) {  // no list made per object
      const CanvasGroup* g = ComponentCast<CanvasGroup>(c.get());
      if (!g || c->isDestroying() || !g->enabled()) continue;
      fn(*g);
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) return;
  }
}
}  // namespace

float CanvasGroup::AlphaFor(const GameObject& object) {
  float a = 1;
  WalkGroups(object, [&](const CanvasGroup& g) { a *= g.alpha; });
  return a;
}

bool CanvasGroup::InteractableFor(const GameObject& object) {
  bool on = true;
  WalkGroups(object, [&](const CanvasGroup& g) { on = on && g.interactable; });
  return on;
}

bool CanvasGroup::BlocksRaycastsFor(const GameObject& object) {
  bool on = true;
  WalkGroups(object, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
  return on;
}

}  // namespace engine
