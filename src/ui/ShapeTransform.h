#pragma once
// A stored arrangement of positions (`posList`) that can be copied onto a set of objects, for
// laying items out in a chosen shape.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace lumora {

class ShapeTransform : public engine::Component {
 public:
  std::vector<int> steps;  // the best steps for viewing in the game, or the number of positions
  std::vector<engine::Ref<engine::Transform>> posList;  // the stored positions (created empty)

  int totalPos() const { return static_cast<int>(posList.size()); }

  // For every index present in both lists whose object in `transforms` is given, sets that
  // object's local position to the local position of `posList` at the same index (stored
  // positions whose object is gone are skipped). A missing list changes nothing.
  ShapeTransform* SetChildPos(const std::vector<engine::Transform*>* transforms);
  ShapeTransform* SetChildPos(const std::vector<engine::Transform*>& transforms) { return SetChildPos(&transforms); }

  std::string TypeName() const override { return "ShapeTransform"; }
};

}  // namespace lumora
