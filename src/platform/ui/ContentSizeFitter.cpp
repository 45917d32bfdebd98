/*
 * Resizes an object's own rectangle to the minimum or preferred size its layout sources report,
 * one axis at a time; an Unconstrained axis keeps its size.
 */
#include "platform/ui/ContentSizeFitter.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/LayoutUtility.h"
#include "platform/ui/RectTransform.h"

namespace engine {

namespace {
void Fit(GameObject& object, ContentSizeFitter::FitMode mode, RectTransform::Axis axis) {
  if (mode == ContentSizeFitter::FitMode::Unconstrained) return;
  RectTransform* rt = object.GetComponent<RectTransform>();
  if (!rt) return;
  const float size = mode == ContentSizeFitter::FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis)
                                                                 : LayoutUtility::GetPreferredSize(*rt, axis);
  rt->SetSizeWithCurrentAnchors(axis, size);
}
}  // namespace

void ContentSizeFitter::SetLayoutHorizontal() { Fit(*gameObject(), horizontalFit, RectTransform::Axis::Horizontal); }

// The root canvas lays out widths before heights, so a height that depends on the width is
// measured after the width has been set.
void ContentSizeFitter::SetLayoutVertical() { Fit(*gameObject(), verticalFit, RectTransform::Axis::Vertical); }

void ContentSizeFitter::Awake() {
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

}  // namespace engine
