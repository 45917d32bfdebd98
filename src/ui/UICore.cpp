#include "ui/UICore.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "ui/UIAnimation.h"

namespace lumora {

void UICore::Awake() {
  anim = gameObject()->GetComponent<UIAnimation>();
  if (!anim) engine::Log::Warning("[" + TypeName() + "] " + name() + " has no UIAnimation: it cannot show or hide");
}

UIAnimStatus UICore::state() const { return anim ? anim->Status() : UIAnimStatus::IsHide; }

// A screen that starts inactive in the scene has not woken yet when it is first shown.
UIAnimation* UICore::Anim() {
  if (!anim) anim = gameObject()->GetComponent<UIAnimation>();
  return anim.get();
}

void UICore::Show(std::function<void()> onDone) {
  if (UIAnimation* a = Anim()) a->Show(nullptr, std::move(onDone), true);
}

void UICore::Hide() {
  if (UIAnimation* a = Anim()) a->Hide(nullptr);
}

}  // namespace lumora
