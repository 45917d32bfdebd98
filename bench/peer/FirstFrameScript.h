#pragma once
// What a frame shows, as a bare program would have it compiled in: the surface, the picture
// files it decodes, and in drawing order the triangles (surface pixels, colours, texture
// coordinates) and the one-line texts with their top-left pixel. The benchmarks take it once
// from the demo scene's first frame (FirstFrameCapture.h), outside anything timed, and hand it
// to the bare SDL peer (BareSdlFrame.h) in memory or as a small text file.
//
// The file, one item a line:
//   frame W H R G B A
//   font PATH
//   picture PATH                                   (numbered from 0 in file order)
//   tri PICTURE|-1 CLIP|- NV NI  x y r g b a u v ... (NV times)  i ... (NI times)
//   text PIXELS LEFT TOP R G B A TEXT...           (the rest of the line)
// CLIP is "x,y,w,h" in surface pixels.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace peer {

struct ScriptVertex {
  float x = 0, y = 0;  // surface pixels
  uint8_t r = 255, g = 255, b = 255, a = 255;
  float u = 0, v = 0;
};

struct ScriptItem {
  enum class Kind { Triangles, Text };
  Kind kind = Kind::Triangles;
  int picture = -1;  // index into FrameScript::pictures, -1: untextured
  bool clipped = false;
  int clip[4] = {0, 0, 0, 0};
  std::vector<ScriptVertex> vertices;
  std::vector<int> indices;
  // Text
  std::string text;
  int pixelSize = 0;  // the em in pixels
  int left = 0, top = 0;
  uint8_t rgba[4] = {255, 255, 255, 255};
};

struct FrameScript {
  int width = 540, height = 960;
  uint8_t background[4] = {0, 0, 0, 255};
  std::string font;                   // the TTF file of every text
  std::vector<std::string> pictures;  // PNG files
  std::vector<ScriptItem> items;
};

std::string WriteScript(const FrameScript& script);
// False with `error` naming the line when the text is not a script.
bool ReadScript(std::string_view text, FrameScript& out, std::string& error);

}  // namespace peer
