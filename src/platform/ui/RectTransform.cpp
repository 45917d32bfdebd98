/*
 * Turns anchors, pivot and offsets into a rectangle and a local position. RectIn and
 * LocalPositionIn hold the arithmetic and take the parent's rectangle as a value, so they serve
 * both single lookups and walks that already hold it. The sizing helpers change only the fields;
 * the Transform follows when one of the Apply methods runs. Corner and screen queries run
 * ApplyChain first, so although const they may move this object and its ancestors.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"

namespace engine {

RectTransform* RectTransform::Create(std::string name, Transform* parent) {
  GameObject* object = GameObject::Create(std::move(name), parent);
  return object->AddComponent<RectTransform>();
}

RectTransform* RectTransform::Create(std::string name, RectTransform* parent) {
  return Create(std::move(name), parent ? parent->transform() : nullptr);
}

RectTransform* RectTransform::parentRect() const {
  const Transform* t = transform();
  if (!t || !t->parent()) return nullptr;
  return t->parent()->gameObject()->GetComponent<RectTransform>();
}

namespace {
// The parent's rectangle in its own local units, `min` being the lower-left corner relative to its
// pivot. All zero without a parent rectangle, which puts every anchor at the parent's origin.
struct ParentSpace {
  Vector2 min{};
  Vector2 size{};
};
ParentSpace SpaceOf(const Rect* parent) {
  if (!parent) return {};
  return {{parent->x, parent->y}, {parent->width, parent->height}};
}
ParentSpace SpaceOf(const RectTransform* parent) {
  if (!parent) return {};
  const Rect r = parent->rect();
  return SpaceOf(&r);
}

// In a parent 400 wide, anchors 0.25 to 0.75 with sizeDelta.x -20 give a width of 180, and pivot
// 0.5 puts x at -90. anchoredPosition plays no part, as the result is relative to the pivot.
Rect RectIn(const RectTransform& rt, const ParentSpace& p) {
  const float w = p.size.x * (rt.anchorMax.x - rt.anchorMin.x) + rt.sizeDelta.x;
  const float h = p.size.y * (rt.anchorMax.y - rt.anchorMin.y) + rt.sizeDelta.y;
  return {-rt.pivot.x * w, -rt.pivot.y * h, w, h};
}

Vector2 LocalPositionIn(const RectTransform& rt, const ParentSpace& p) {
  const Vector2 aMin{p.min.x + p.size.x * rt.anchorMin.x, p.min.y + p.size.y * rt.anchorMin.y};
  const Vector2 aMax{p.min.x + p.size.x * rt.anchorMax.x, p.min.y + p.size.y * rt.anchorMax.y};
  return Vector2{aMin.x + (aMax.x - aMin.x) * rt.pivot.x, aMin.y + (aMax.y - aMin.y) * rt.pivot.y} +
         rt.anchoredPosition;
}

void PlaceAt(Transform* t, Vector2 p) {
  if (!t) return;
  const Vector3 now = t->localPosition();
  if (now.x != p.x || now.y != p.y) t->SetLocalPosition({p.x, p.y, now.z});
}
}  // namespace

// Climbs through all RectTransform ancestors on each call, so hold on to the result in loops.
Rect RectTransform::rect() const { return RectIn(*this, SpaceOf(parentRect())); }

Rect RectTransform::RectWithin(const Rect* parent) const { return RectIn(*this, SpaceOf(parent)); }

Vector2 RectTransform::ComputedLocalPosition() const { return LocalPositionIn(*this, SpaceOf(parentRect())); }

void RectTransform::Apply() {
  if (Transform* t = transform()) PlaceAt(t, ComputedLocalPosition());
}

void RectTransform::ApplyWithin(const Rect* parent) {
  if (Transform* t = transform()) PlaceAt(t, LocalPositionIn(*this, SpaceOf(parent)));
}

Rect RectTransform::ApplyChain() const {
  // Walk up once, then place from the top down with each parent's rect in hand: one pass,
  // where asking every level for its rect would work out all its ancestors again. Chains
  // deeper than the buffer (none in the game's screens) spill into a vector.
  constexpr std::size_t kInline = 16;
  RectTransform* inlineChain[kInline];
  std::vector<RectTransform*> deep;
  std::size_t n = 0;
  // Entry 0 is this object and entry n - 1 the topmost; the walk ends at the first parent without
  // a RectTransform.
  for (RectTransform* r = const_cast<RectTransform*>(this); r; r = r->parentRect(), ++n) {
    if (n < kInline) {
      inlineChain[n] = r;
      continue;
    }
    // The seventeenth entry first copies the sixteen before it, so `deep` holds the whole chain in
    // order.
    if (deep.empty()) deep.assign(inlineChain, inlineChain + kInline);
    deep.push_back(r);
  }
  RectTransform* const* chain = deep.empty() ? inlineChain : deep.data();
  Rect placed{};
  const Rect* space = nullptr;
  for (std::size_t i = n; i-- > 0;) {
    chain[i]->ApplyWithin(space);
    // From the second round on, `space` points at `placed`, which still holds the parent's rect
    // while this reads it and is overwritten only afterwards. ApplyWithin must therefore come
    // first.
    placed = chain[i]->RectWithin(space);
    space = &placed;
  }
  return placed;
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  const Rect r = ApplyChain();
  const Transform* t = transform();
  out[0] = t->TransformPoint({r.x, r.y, 0});
  out[1] = t->TransformPoint({r.x, r.y + r.height, 0});
  out[2] = t->TransformPoint({r.x + r.width, r.y + r.height, 0});
  out[3] = t->TransformPoint({r.x + r.width, r.y, 0});
}

Rect RectTransform::ScreenRect() const {
  Vector3 c[4];
  GetWorldCorners(c);
  // Canvas y runs up and screen y down, and the object may be rotated, so no fixed corner is the
  // smallest; the bounds are taken over all four.
  Vector2 lo = Canvas::UIWorldToScreen(c[0]), hi = lo;
  for (int i = 1; i < 4; ++i) {
    const Vector2 s = Canvas::UIWorldToScreen(c[i]);
    lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
    hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const {
  ApplyChain();
  const Transform* t = transform();
  const Vector3 s = t->lossyScale();
  // `local` is left as it was when this fails.
  if (s.x == 0 || s.y == 0) return false;
  local = t->InverseTransformPoint(Canvas::ScreenToUIWorld(screen)).xy();
  return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
  Vector2 local;
  return ScreenPointToLocalPoint(screen, local) && rect().Contains(local);
}

// Solves RectIn's size formula for sizeDelta: size 300 in a parent 400 wide with anchors 0 and 1
// gives -100.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const ParentSpace p = SpaceOf(parentRect());
  if (axis == Axis::Horizontal)
    sizeDelta.x = size - p.size.x * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = size - p.size.y * (anchorMax.y - anchorMin.y);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const bool horizontal = edge == Edge::Left || edge == Edge::Right;
  const bool fromEnd = edge == Edge::Right || edge == Edge::Top;
  const float anchor = fromEnd ? 1.0f : 0.0f;
  if (horizontal) {
    anchorMin.x = anchorMax.x = anchor;
    sizeDelta.x = size;
    // Positions the pivot, not the edge: inset 10 from the right with size 100 and pivot 0.5 gives
    // -10 - 50 = -60. The other axis is untouched, so horizontal and vertical layout do not
    // disturb each other.
    anchoredPosition.x = fromEnd ? -inset - size * (1 - pivot.x) : inset + size * pivot.x;
  } else {
    anchorMin.y = anchorMax.y = anchor;
    sizeDelta.y = size;
    anchoredPosition.y = fromEnd ? -inset - size * (1 - pivot.y) : inset + size * pivot.y;
  }
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {};
  sizeDelta = {};
}

}  // namespace engine
