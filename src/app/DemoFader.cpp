/*
 * Starts an endless alpha tween on the object's CanvasGroup and stops it on destruction.
 */
#include "app/DemoFader.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/CanvasGroup.h"

namespace lumora {

void DemoFader::Start() {
  auto* group = gameObject()->GetComponent<engine::CanvasGroup>();
  if (!group) {
    engine::Log::Warning("[DemoFader] '" + name() + "' has no CanvasGroup to fade");
    return;
  }
  group->alpha = high;
  // One leg takes half the period because the yoyo needs two for a full cycle: period 2 means one
  // second down, one up.
  engine::Tweens::To(group, &group->alpha, low, period * 0.5f)
      .SetEase(engine::Ease::InOutSine)
      .SetLoops(-1, engine::LoopType::Yoyo);
}

// The tween never ends by itself, so it has to be killed here.
void DemoFader::OnDestroy() {
  if (auto* group = gameObject()->GetComponent<engine::CanvasGroup>()) engine::Tweens::KillTarget(group);
}

}  // namespace lumora
