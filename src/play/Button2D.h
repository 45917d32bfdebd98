#pragma once
// A plain press button for scene objects (not the user interface): a press on the collider of
// its own object runs every call of `action`, in the order they were added. Release and drag
// do nothing. The calls are wired by code (the level or scene that owns the button).

#include <string>

#include "platform/physics2d/PointerHandler2D.h"
#include "platform/scene/Component.h"
#include "platform/ui/UIEvent.h"

namespace lumora {

class Button2D : public engine::Component, public engine::PointerHandler2D {
 public:
  engine::UIEvent<> action;

  void OnPointerDown2D(engine::Vector3 world) override;

  std::string TypeName() const override { return "Button2D"; }
};

}  // namespace lumora
