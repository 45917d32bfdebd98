#include "play/Wall.h"

namespace lumora {

// The comparisons are kept so that a line touching a wall is noticed here first, should walls
// ever react; today nothing follows from them.
void Wall::OnTriggerEnter2D(engine::Collider2D& other) {
  [[maybe_unused]] const bool isLine = other.CompareTag("Line");
}

void Wall::OnTriggerExit2D(engine::Collider2D& other) { [[maybe_unused]] const bool isLine = other.CompareTag("Line"); }

}  // namespace lumora
