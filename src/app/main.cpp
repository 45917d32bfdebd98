// makeover: the game's executable. It parses the command line and runs the frame loop; the
// game and the engine live in the libraries it links.
#include <cstdio>

#include "platform/scene/Engine.h"

int main() {
  engine::Engine engine;
  std::puts("Lumora Makeover");
  return 0;
}
