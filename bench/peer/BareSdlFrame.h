#pragma once
// The bare SDL program's frame: what a small game written straight on SDL does to show the
// same first frame. It reads and decodes the picture files (stb_image), reads the font and
// rasterises each text (stb_truetype), and draws everything with SDL's software renderer on a
// surface of the frame's size: triangles through SDL_RenderGeometry, texts as textures.
// Nothing of the engine is linked.

#include <cstdint>
#include <string>

#include "FirstFrameScript.h"

namespace peer {

// Draws the frame once, from nothing; false with `error` when a file or SDL fails. `checksum`
// (optional) receives a sum over the finished surface, so the work cannot be left out; with
// `bmp` the frame is also saved there, to be looked at beside the game's screenshot.
bool DrawBareSdlFrame(const FrameScript& script, std::string& error, uint64_t* checksum = nullptr,
                      const char* bmp = nullptr);

}  // namespace peer
