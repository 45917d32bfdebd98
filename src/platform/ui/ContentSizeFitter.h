#pragma once
// Sizes its own rectangle to what its content asks for (the layout sources on the same object:
// a label's text, a layout group's row), per axis; the anchors stay as they are.

#include <string>

#include "platform/scene/Component.h"
#include "platform/ui/LayoutInterfaces.h"

namespace engine {

class ContentSizeFitter : public Component, public LayoutController {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };

  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  bool controlsOwnRect() const override { return true; }

  void Awake() override;  // adds the RectTransform it needs
  std::string TypeName() const override { return "ContentSizeFitter"; }
};

}  // namespace engine
