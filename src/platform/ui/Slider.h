#pragma once
// A value between minValue and maxValue shown by a fill rectangle and a handle, and set by the
// finger: pressing on the slider jumps the value to that spot, dragging follows the finger
// along the slider's direction (no drag threshold). The fill's anchors (or, for a Filled image,
// its fill amount) and the handle's anchors follow the value. The spot is measured in the
// handle's parent rectangle (else the fill's parent).

#include <string>

#include "platform/scene/Object.h"
#include "platform/ui/EventInterfaces.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace engine {

class RectTransform;

class Slider : public Selectable, public DragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  UIEvent<float> onValueChanged;

  float value() const { return value_; }
  // Clamps (and rounds with wholeNumbers); on a change updates the visuals and notifies.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * n); }

  // Places the fill and the handle for the current value.
  void UpdateVisuals();

  void OnPointerDown(const PointerEventData& data) override;
  void OnDrag(const PointerEventData& data) override;
  bool useDragThreshold() const override { return false; }

  void OnEnable() override;
  void LateUpdate() override { UpdateVisuals(); }
  std::string TypeName() const override { return "Slider"; }

 private:
  float ClampValue(float v) const;
  bool Set(float v, bool notify);
  void FollowFinger(Vector2 screen);
  float value_ = 0;
};

}  // namespace engine
