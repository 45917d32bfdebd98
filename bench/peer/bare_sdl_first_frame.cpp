// The bare SDL peer of `makeover --headless`'s start to first frame: a fresh process that
// draws the frame a script names (FirstFrameScript.h) and prints, like makeover, the monotonic
// clock at the end of that frame:
//
//   bare_sdl_first_frame FRAME_SCRIPT [SAVE.bmp]   ->   [bare] first_frame_at_ns=123456789
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BareSdlFrame.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: bare_sdl_first_frame FRAME_SCRIPT [SAVE.bmp]\n");
    return 2;
  }
  std::string text;
  if (std::FILE* f = std::fopen(argv[1], "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  } else {
    std::fprintf(stderr, "bare_sdl_first_frame: %s cannot be read\n", argv[1]);
    return 1;
  }
  peer::FrameScript script;
  std::string error;
  uint64_t checksum = 0;
  if (!peer::ReadScript(text, script, error) || !peer::DrawBareSdlFrame(script, error, &checksum, argc == 3 ? argv[2] : nullptr)) {
    std::fprintf(stderr, "bare_sdl_first_frame: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("[bare] first_frame_at_ns=%lld checksum=%llu\n",
              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, static_cast<unsigned long long>(checksum));
  return 0;
}
