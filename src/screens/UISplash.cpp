/*
 * Passes loading progress to the slider, if one is set, and reports the object's own active flag.
 */
#include "screens/UISplash.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Slider.h"

namespace lumora {

void UISplash::Setpercent(float percent) {
  if (engine::Slider* bar = sld.get()) bar->SetValue(percent);
}

bool UISplash::IsVisible() const { return gameObject()->activeSelf(); }

}  // namespace lumora
