#pragma once
// Fills one-colour triangles straight into a 32-bit RGBA surface, blended like
// SDL_BLENDMODE_BLEND, one horizontal span per row. SDL's software renderer fills a triangle
// by testing every pixel of its bounding box, which makes the thin triangles of tessellated
// vector shapes (a character's outlines, the slices of an ellipse) cost many times their area;
// this costs their area. Used by the headless backend, whose surface it owns.
//
// Coverage: a pixel is filled when its centre lies inside the triangle, with half-open edges
// (left and top in, right and bottom out), so two triangles that share an edge never both
// fill a pixel and see-through shapes show no seams.

#include <SDL2/SDL.h>

#include "platform/math/Math.h"

namespace engine {

class TriangleFiller {
 public:
  // `surface` must be SDL_PIXELFORMAT_RGBA32 and unlocked (or needing no lock); `clip` is in its
  // pixels. Points in the same pixels.
  static void Fill(SDL_Surface* surface, const SDL_Rect& clip, Vector2 a, Vector2 b, Vector2 c, SDL_Color color);
};

}  // namespace engine
