#pragma once
// The base of every screen and popup: it shows and hides the UIAnimation on its own object.
//
//   home->Show(nullptr);   // the panel's entry animation, played back (from its end position)
//   home->Hide();
//
// `anim` is looked up when the screen wakes; a screen without one logs a warning and does
// nothing when asked to show or hide.

#include <functional>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "ui/UIAnimStatus.h"

namespace lumora {

class UIAnimation;

class UICore : public engine::Component {
 public:
  engine::Ref<UIAnimation> anim;

  UIAnimStatus state() const;

  virtual void Show(std::function<void()> onDone);
  virtual void Hide();

  void Awake() override;
  std::string TypeName() const override { return "UICore"; }

 protected:
  UIAnimation* Anim();
};

}  // namespace lumora
