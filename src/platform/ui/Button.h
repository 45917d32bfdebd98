#pragma once
// A tappable control: a press and release on it (without dragging away) runs `onClick`, if it
// is interactable then. A button that may not react still takes the finger, so nothing under
// it is pressed.

#include <string>

#include "platform/ui/EventInterfaces.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace engine {

class Button : public Selectable, public PointerClickHandler {
 public:
  UIEvent<> onClick;

  void OnPointerClick(const PointerEventData& data) override;
  std::string TypeName() const override { return "Button"; }
};

}  // namespace engine
