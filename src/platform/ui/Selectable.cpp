/*
 * Tracks the press and fades the target graphic's tint towards the colour of the current state.
 * Pointer events only set pressed_; Update compares the wanted colour with the fade's goal, so a
 * change of interactable, fade groups or colours needs no notification. Enabling skips the fade.
 */
#include "platform/ui/Selectable.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

namespace engine {

bool Selectable::IsInteractable() const {
  return interactable && gameObject() && CanvasGroup::InteractableFor(*gameObject());
}

Color Selectable::StateColor() const {
  if (transition != Transition::ColorTint) return Color::White();
  // Disabled wins over pressed, so a control switched off under the finger shows the disabled
  // colour.
  Color c = !IsInteractable() ? colors.disabledColor : pressed_ ? colors.pressedColor : colors.normalColor;
  const float m = colors.colorMultiplier;
  return {Clamp01(c.r * m), Clamp01(c.g * m), Clamp01(c.b * m), Clamp01(c.a * m)};
}

void Selectable::OnPointerDown(const PointerEventData& /*data*/) { pressed_ = true; }

void Selectable::OnPointerUp(const PointerEventData& /*data*/) { pressed_ = false; }

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
}

void Selectable::SetTintNow(Color c) {
  fadeFrom_ = fadeTo_ = c;
  // Marks the fade as finished, so the next Update does not replay it.
  fadeElapsed_ = colors.fadeDuration;
  if (Graphic* g = targetGraphic.get()) g->SetTint(c);
}

void Selectable::OnEnable() { SetTintNow(StateColor()); }

void Selectable::OnDisable() {
  // Forgets a held press, so enabling again does not start in the pressed colour.
  pressed_ = false;
  if (Graphic* g = targetGraphic.get(); g && transition == Transition::ColorTint) g->SetTint(Color::White());
}

void Selectable::Update() {
  if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();  // added after us
  Graphic* g = targetGraphic.get();
  if (!g || transition != Transition::ColorTint) return;
  const Color want = StateColor();
  if (!(want == fadeTo_)) {
    // Starts from the tint now on screen, so a fade interrupted halfway turns without a jump.
    fadeFrom_ = g->tint();
    fadeTo_ = want;
    fadeElapsed_ = 0;
  }
  fadeElapsed_ += Engine::Get().clock().unscaledDeltaTime();
  const float t = colors.fadeDuration > 0 ? Clamp01(fadeElapsed_ / colors.fadeDuration) : 1.0f;
  g->SetTint(Color::Lerp(fadeFrom_, fadeTo_, t));
}

}  // namespace engine
