#include "play/Button2D.h"

namespace lumora {

void Button2D::OnPointerDown2D(engine::Vector3 /*world*/) { action.Invoke(); }

}  // namespace lumora
