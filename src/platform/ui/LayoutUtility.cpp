/*
 * Answers how large an object wants to be along one axis and whether its parent's layout skips it.
 * Both size queries share SizeOf, where a set LayoutElement value ends the search before the
 * sources are asked. A source that is a layout group may measure its own children through this
 * class, so one query can descend the tree; nothing is cached here.
 */
#include "platform/ui/LayoutUtility.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutInterfaces.h"

namespace engine {

namespace {
enum class Which { Min, Preferred };

float SizeOf(const RectTransform& rect, RectTransform::Axis axis, Which which) {
  const GameObject& o = *rect.gameObject();
  const bool horizontal = axis == RectTransform::Axis::Horizontal;
  for (const LayoutElement* e : o.GetComponents<LayoutElement>()) {
    if (!e->enabled()) continue;
    const float set = which == Which::Min ? (horizontal ? e->minWidth : e->minHeight)
                                          : (horizontal ? e->preferredWidth : e->preferredHeight);
    // Returns without comparing with the minimum, so callers that need preferred >= minimum take
    // the larger themselves, as SetLayoutHorizontal does.
    if (set >= 0) return set;
  }
  // Negative answers from sources lose to this 0. For a preferred query, sources asking 30 beside
  // a LayoutElement minimum of 80 end at 80.
  float best = 0;
  for (const auto& c : o.components()) {
    const auto* s = ComponentCast<LayoutSource>(c.get());
    if (!s || c->isDestroying() || !c->enabled()) continue;
    const float v = which == Which::Min ? (horizontal ? s->minWidth() : s->minHeight())
                                        : (horizontal ? s->preferredWidth() : s->preferredHeight());
    best = std::max(best, v);
  }
  // The preferred size is never below the minimum.
  if (which == Which::Preferred) best = std::max(best, SizeOf(rect, axis, Which::Min));
  return best;
}
}  // namespace

float LayoutUtility::GetMinSize(const RectTransform& rect, RectTransform::Axis axis) {
  return SizeOf(rect, axis, Which::Min);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, RectTransform::Axis axis) {
  return SizeOf(rect, axis, Which::Preferred);
}

bool LayoutUtility::IgnoresLayout(const RectTransform& rect) {
  const GameObject& o = *rect.gameObject();
  if (!o.activeSelf()) return true;
  for (const LayoutElement* e : o.GetComponents<LayoutElement>())
    if (e->enabled() && e->ignoreLayout) return true;
  return false;
}

}  // namespace engine
