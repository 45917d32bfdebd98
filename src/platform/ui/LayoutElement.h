#pragma once
// Overrides what layout groups and size fitters read for its object: fixed preferred or
// minimum sizes (negative = not set, the object's own sources count), or leave the object out
// of its parent's layout altogether.

#include <string>

#include "platform/scene/Component.h"

namespace engine {

class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float minWidth = -1;
  float minHeight = -1;
  float preferredWidth = -1;
  float preferredHeight = -1;

  std::string TypeName() const override { return "LayoutElement"; }
};

}  // namespace engine
