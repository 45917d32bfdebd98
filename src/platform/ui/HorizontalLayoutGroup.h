#pragma once
// Lays its active children out in a row, in child order, inside its rectangle less `padding`,
// `spacing` apart. Each child's width is its preferred width when `childControlWidth` is on
// (squeezed towards its minimum when the row does not fit), else the width it has; with
// `childForceExpandWidth` the room left over is shared out equally. Heights likewise, per child,
// across the row's height. Children are aligned by `childAlignment`. As a layout source it
// asks for the width of its padded row and the height of its tallest child.

#include <string>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/scene/Component.h"
#include "platform/ui/LayoutInterfaces.h"
#include "platform/ui/RectOffset.h"

namespace engine {

class RectTransform;

class HorizontalLayoutGroup : public Component, public LayoutSource, public LayoutController {
 public:
  RectOffset padding;
  float spacing = 0;
  TextAlign childAlignment = TextAlign::UpperLeft;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;

  float minWidth() const override;
  float minHeight() const override;
  float preferredWidth() const override;
  float preferredHeight() const override;

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

  void Awake() override;  // adds the RectTransform it needs
  std::string TypeName() const override { return "HorizontalLayoutGroup"; }

 private:
  std::vector<RectTransform*> Children() const;
  float ChildWidth(const RectTransform& child, bool preferred) const;
  float ChildHeight(const RectTransform& child, bool preferred) const;
};

}  // namespace engine
