/*
 * Keeps a value within its limits and shows it by moving the anchors of the fill and the handle.
 * Setting a value goes through Set, which clamps, redraws and reports changes; the finger's
 * position first becomes a fraction of the track in FollowFinger.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"

namespace engine {

float Slider::ClampValue(float v) const {
  // std::clamp needs lo <= hi, so limits given in reverse are sorted first.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

bool Slider::Set(float v, bool notify) {
  const float clamped = ClampValue(v);
  if (clamped == value_) {
    // Redraws even for an equal value, since the limits or direction may have changed, but raises
    // no event.
    UpdateVisuals();
    return false;
  }
  value_ = clamped;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
  return true;
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  // Avoids dividing by zero. Reversed limits work: from 10 to 0, value 4 gives -6 / -10 = 0.6.
  if (maxValue == minValue) return 0;
  return Clamp01((value_ - minValue) / (maxValue - minValue));
}

// At 0.3 the fill spans anchors 0 to 0.3, or 0.7 to 1 when reversed. Both handle anchors share one
// point, so the handle keeps its size along the axis.
void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  const int axis = vertical ? 1 : 0;
  auto set = [axis](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
  if (RectTransform* fill = fillRect.get()) {
    UIImage* image = fill->gameObject()->GetComponent<UIImage>();
    if (image && image->type == UIImage::Type::Filled) {
      image->fillAmount = n;
    } else {
      set(fill->anchorMin, reversed ? 1 - n : 0);
      set(fill->anchorMax, reversed ? 1 : n);
    }
  }
  if (RectTransform* handle = handleRect.get()) {
    set(handle->anchorMin, reversed ? 1 - n : n);
    set(handle->anchorMax, reversed ? 1 - n : n);
  }
}

void Slider::FollowFinger(Vector2 screen) {
  // The handle's anchors are fractions of its parent, so the finger is measured in that same
  // rectangle.
  RectTransform* area = handleRect ? handleRect->parentRect() : fillRect ? fillRect->parentRect() : nullptr;
  if (!area) area = gameObject()->GetComponent<RectTransform>();
  Vector2 local;
  if (!area || !area->ScreenPointToLocalPoint(screen, local)) return;
  const Rect r = area->rect();
  const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  const float length = vertical ? r.height : r.width;
  if (length <= 0) return;
  // r.x and r.y are relative to the pivot: on a centred track 200 wide, local x 50 gives (50 +
  // 100) / 200 = 0.75, or 0.25 reversed.
  float t = Clamp01(vertical ? (local.y - r.y) / length : (local.x - r.x) / length);
  if (reversed) t = 1 - t;
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEventData& data) {
  Selectable::OnPointerDown(data);
  if (IsInteractable()) FollowFinger(data.position);
}

void Slider::OnDrag(const PointerEventData& data) {
  if (IsInteractable()) FollowFinger(data.position);
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Assigned directly rather than through Set, so enabling does not raise onValueChanged.
  value_ = ClampValue(value_);
  UpdateVisuals();
}

}  // namespace engine
