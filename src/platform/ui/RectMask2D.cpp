/*
 * Makes sure the mask's object has a RectTransform, whose rectangle bounds the clipping.
 */
#include "platform/ui/RectMask2D.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace engine {

void RectMask2D::Awake() {
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

}  // namespace engine
