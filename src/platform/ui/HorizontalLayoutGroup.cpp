/*
 * Places the participating children side by side from the left padding and reports the size such a
 * row wants. Measuring and both layout passes go through Children, ChildWidth and ChildHeight, so
 * the size asked for and the size set rest on the same child list and control flags. The
 * horizontal pass works out all widths before it places the first child, because squeezing and
 * sharing need the totals; the vertical pass treats each child alone. Both write the children's
 * anchor and size fields, not their Transforms.
 */
#include "platform/ui/HorizontalLayoutGroup.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/ui/LayoutUtility.h"
#include "platform/ui/RectTransform.h"

namespace engine {

namespace {
using Axis = RectTransform::Axis;

// 0, 0.5 or 1 along x (left to right) and along y (top to bottom).
float AlignX(TextAlign a) {
  switch (a) {
    case TextAlign::UpperCenter:
    case TextAlign::MiddleCenter:
    case TextAlign::LowerCenter:
      return 0.5f;
    case TextAlign::UpperRight:
    case TextAlign::MiddleRight:
    case TextAlign::LowerRight:
      return 1.0f;
    default:
      return 0.0f;
  }
}
float AlignY(TextAlign a) {
  switch (a) {
    case TextAlign::MiddleLeft:
    case TextAlign::MiddleCenter:
    case TextAlign::MiddleRight:
      return 0.5f;
    case TextAlign::LowerLeft:
    case TextAlign::LowerCenter:
    case TextAlign::LowerRight:
      return 1.0f;
    default:
      return 0.0f;
  }
}
}  // namespace

void HorizontalLayoutGroup::Awake() {
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

std::vector<RectTransform*> HorizontalLayoutGroup::Children() const {
  std::vector<RectTransform*> out;
  for (Transform* t : transform()->children())
    if (RectTransform* rt = t->gameObject()->GetComponent<RectTransform>(); rt && !LayoutUtility::IgnoresLayout(*rt))
      out.push_back(rt);
  return out;
}

// A width that is not controlled counts as both minimum and preferred, so the row can never
// squeeze that child.
float HorizontalLayoutGroup::ChildWidth(const RectTransform& child, bool preferred) const {
  if (!childControlWidth) return child.rect().width;
  return preferred ? LayoutUtility::GetPreferredSize(child, Axis::Horizontal)
                   : LayoutUtility::GetMinSize(child, Axis::Horizontal);
}

float HorizontalLayoutGroup::ChildHeight(const RectTransform& child, bool preferred) const {
  if (!childControlHeight) return child.rect().height;
  return preferred ? LayoutUtility::GetPreferredSize(child, Axis::Vertical)
                   : LayoutUtility::GetMinSize(child, Axis::Vertical);
}

float HorizontalLayoutGroup::minWidth() const {
  const auto kids = Children();
  // n children have n - 1 gaps. The empty test is needed because size() is unsigned and 0 - 1
  // would wrap to a huge number.
  float sum = padding.horizontal() + spacing * static_cast<float>(kids.empty() ? 0 : kids.size() - 1);
  for (const RectTransform* c : kids) sum += ChildWidth(*c, false);
  return sum;
}

float HorizontalLayoutGroup::preferredWidth() const {
  const auto kids = Children();
  float sum = padding.horizontal() + spacing * static_cast<float>(kids.empty() ? 0 : kids.size() - 1);
  for (const RectTransform* c : kids) sum += ChildWidth(*c, true);
  return sum;
}

float HorizontalLayoutGroup::minHeight() const {
  float tallest = 0;
  for (const RectTransform* c : Children()) tallest = std::max(tallest, ChildHeight(*c, false));
  return tallest + padding.vertical();
}

float HorizontalLayoutGroup::preferredHeight() const {
  float tallest = 0;
  for (const RectTransform* c : Children()) tallest = std::max(tallest, ChildHeight(*c, true));
  return tallest + padding.vertical();
}

void HorizontalLayoutGroup::SetLayoutHorizontal() {
  const RectTransform* self = gameObject()->GetComponent<RectTransform>();
  const auto kids = Children();
  if (!self || kids.empty()) return;
  const float available = self->rect().width - padding.horizontal();
  const float gaps = spacing * static_cast<float>(kids.size() - 1);
  std::vector<float> widths;
  float totalMin = 0, totalPref = 0;
  for (const RectTransform* c : kids) {
    const float mn = ChildWidth(*c, false), pref = std::max(mn, ChildWidth(*c, true));
    totalMin += mn;
    totalPref += pref;
    widths.push_back(pref);
  }
  // Not enough room for every preferred width: squeeze each towards its minimum alike.
  if (childControlWidth && totalPref + gaps > available && totalPref > totalMin) {
    // With minimums 50 and 50, preferred widths 100 and 150, gaps 10 and 210 available, t = (210 -
    // 10 - 100) / (250 - 100) = 0.67, giving about 83 and 117. When even the minimums do not fit,
    // t stops at 0 and the row overflows.
    const float t = std::clamp((available - gaps - totalMin) / (totalPref - totalMin), 0.0f, 1.0f);
    for (size_t i = 0; i < kids.size(); ++i) {
      const float mn = ChildWidth(*kids[i], false);
      widths[i] = mn + (widths[i] - mn) * t;
    }
  }
  float used = gaps;
  for (float w : widths) used += w;
  // Negative when the row overflows. No share is given then, and the alignment decides where it
  // spills: at -40, a centred row starts 20 before the left padding.
  const float extra = available - used;
  const float share = childForceExpandWidth && extra > 0 ? extra / static_cast<float>(kids.size()) : 0;
  float x = padding.left + (share > 0 ? 0 : extra * AlignX(childAlignment));
  for (size_t i = 0; i < kids.size(); ++i) {
    RectTransform* c = kids[i];
    const float slot = widths[i] + share;
    if (childControlWidth) {
      c->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, x, slot);
    } else {
      // The child keeps its width and is aligned inside its slot: 60 wide in a slot of 100,
      // centred, it starts 20 further right.
      c->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, x + (slot - widths[i]) * AlignX(childAlignment),
                                       widths[i]);
    }
    x += slot + spacing;
  }
}

void HorizontalLayoutGroup::SetLayoutVertical() {
  const RectTransform* self = gameObject()->GetComponent<RectTransform>();
  if (!self) return;
  const float available = self->rect().height - padding.vertical();
  for (RectTransform* c : Children()) {
    float h = ChildHeight(*c, true);
    if (childControlHeight) {
      const float mn = ChildHeight(*c, false);
      // The minimum wins over the room: with 100 available, preferred 140 and minimum 120, the
      // height is 120 and a centred child sticks out 10 at both ends.
      h = std::max(mn, childForceExpandHeight ? available : std::min(h, available));
    }
    const float y = padding.top + (available - h) * AlignY(childAlignment);
    c->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, y, h);
  }
}

}  // namespace engine
