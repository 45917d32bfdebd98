#pragma once
// Base of the controls the finger operates (button, slider; a toggle can derive from it too).
// It knows whether it may react (its own `interactable` and every fade group above) and tints
// its target graphic by state: normal, pressed while the finger is down on it, disabled when it
// may not react. The tint fades over `colors.fadeDuration` seconds of real time.

#include <string>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/EventInterfaces.h"

namespace engine {

class Graphic;

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  enum class Transition { None, ColorTint };
  struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
  };

  bool interactable = true;
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;  // empty: the graphic on the same object, found on Awake

  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }
  // The tint the current state calls for (the target fades towards it).
  Color StateColor() const;

  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void SetTintNow(Color c);
  bool pressed_ = false;
  Color fadeFrom_ = Color::White();
  Color fadeTo_ = Color::White();
  float fadeElapsed_ = 0;
};

}  // namespace engine
