/*
 * Copies stored local positions onto objects index by index up to the shorter list's end, so
 * surplus objects stay put; returns itself for chaining.
 */
#include "ui/ShapeTransform.h"

#include <algorithm>

namespace lumora {

ShapeTransform* ShapeTransform::SetChildPos(const std::vector<engine::Transform*>* transforms) {
  if (!transforms) return this;
  const size_t n = std::min(posList.size(), transforms->size());
  for (size_t i = 0; i < n; ++i) {
    engine::Transform* item = (*transforms)[i];
    engine::Transform* stored = posList[i].get();
    if (item && stored) item->SetLocalPosition(stored->localPosition());
  }
  return this;
}

}  // namespace lumora
