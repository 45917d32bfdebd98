// The engine's rasteriser on shapes whose pixels are known: coverage and seams, blending,
// picture sampling at any scale and turn, vertex colours, clipping, the hidden-backdrop
// shortcut, text, and the PNG written from its buffer.
#include "platform/raster/Rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/log/Log.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

class RasteriserTest : public ::testing::Test {
 protected:
  RasteriserTest() : fonts_(testing_support::AssetsDir() / "fonts"), raster_(fonts_) {
    Log::SetConsole(false);
    raster_.Resize(100, 100);
    raster_.Clear(Color::Black());
  }

  Rgb At(int x, int y) const {
    const uint8_t* p = raster_.Row(y) + x * 4;
    return {p[0], p[1], p[2]};
  }
  int Count(const Rgb& c) const {
    int n = 0;
    for (int y = 0; y < raster_.height(); ++y)
      for (int x = 0; x < raster_.width(); ++x) n += At(x, y) == c;
    return n;
  }
  int Lit(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y).r + At(x, y).g + At(x, y).b > 60;
    return n;
  }
  // A screen-space quad, corners clockwise from the top-left.
  static DrawCommand Quad(float x0, float y0, float x1, float y1, Color color,
                          std::shared_ptr<const Image> texture = nullptr) {
    DrawList list;
    const Vector2 corners[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    return list.AddQuad(corners, color, std::move(texture), true);
  }
  void Draw(const DrawCommand& c) { raster_.Draw(c, view_); }

  FontLibrary fonts_;
  Rasteriser raster_;
  FrameView view_;
  Log::Capture log_;
};

// Four 32x32 blocks: red, green on the top row, blue, white below.
std::shared_ptr<Image> Quadrants() {
  auto image = std::make_shared<Image>(64, 64);
  const uint8_t px[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 4; ++c) image->PixelAt(x, y)[c] = px[(x / 32) + 2 * (y / 32)][c];
  return image;
}

}  // namespace

TEST_F(RasteriserTest, ShapesCoverThePixelsWhoseCentresTheyHoldWithoutSeams) {
  Draw(Quad(10, 20, 30, 40, {1, 0, 0, 1}));
  EXPECT_EQ(Count({255, 0, 0}), 400);  // exactly 20 x 20
  EXPECT_EQ(At(10, 20), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(29, 39), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(30, 30), (Rgb{0, 0, 0}));  // right and bottom edges are out
  EXPECT_EQ(At(20, 40), (Rgb{0, 0, 0}));

  // A see-through fan of 40 slices: every pixel is blended exactly once, so the inside is one
  // colour and no seam is brighter.
  raster_.Clear(Color::Black());
  DrawList list;
  std::vector<Vector2> circle;
  for (int i = 0; i < 40; ++i) {
    const float a = static_cast<float>(i) * 2 * kPi / 40;
    circle.push_back({50 + 40 * std::cos(a), 50 + 40 * std::sin(a)});
  }
  Draw(list.AddPolygon(circle, {1, 1, 1, 0.5f}, true));
  const Rgb half{128, 128, 128};
  EXPECT_NEAR(Count(half), kPi * 40 * 40, 60);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_LE(At(x, y).r, 128) << x << "," << y;
}

TEST_F(RasteriserTest, BlendingIsStraightAlphaOverWithThePictureTimesTheColour) {
  struct Case {
    const char* what;
    Color under, over;
    uint8_t texel[4];  // all 255: untextured
    Rgb expected;
  };
  const Case cases[] = {
      {"opaque replaces", {0, 0, 1, 1}, {1, 0, 0, 1}, {255, 255, 255, 255}, {255, 0, 0}},
      {"half white over blue", {0, 0, 1, 1}, {1, 1, 1, 0.5f}, {255, 255, 255, 255}, {128, 128, 255}},
      {"invisible", {0, 1, 0, 1}, {1, 0, 0, 0}, {255, 255, 255, 255}, {0, 255, 0}},
      {"tinted picture", {0, 0, 0, 1}, {0.5f, 1, 1, 1}, {200, 100, 50, 255}, {100, 100, 50}},
      {"see-through picture", {0, 0, 0, 1}, {1, 1, 1, 1}, {200, 100, 50, 128}, {100, 50, 25}},
      {"both alphas multiply", {1, 1, 1, 1}, {1, 1, 1, 0.5f}, {0, 0, 0, 128}, {191, 191, 191}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    raster_.Clear(Color::Black());
    Draw(Quad(0, 0, 100, 100, c.under));
    std::shared_ptr<Image> texture;
    if (c.texel[0] != 255 || c.texel[1] != 255 || c.texel[2] != 255 || c.texel[3] != 255) {
      texture = std::make_shared<Image>(4, 4);
      for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 4; ++k) texture->MutablePixels()[static_cast<size_t>(i * 4 + k)] = c.texel[k];
    }
    Draw(Quad(20, 20, 80, 80, c.over, texture));
    const Rgb got = At(50, 50);
    EXPECT_NEAR(got.r, c.expected.r, 1) << got;
    EXPECT_NEAR(got.g, c.expected.g, 1) << got;
    EXPECT_NEAR(got.b, c.expected.b, 1) << got;
    EXPECT_EQ(raster_.Row(50)[50 * 4 + 3], 255) << "the frame stays opaque";
  }
}

TEST_F(RasteriserTest, PicturesAreSampledWhereTheyLandAtAnySizeAndTurn) {
  raster_.Resize(200, 200);
  const auto picture = Quadrants();
  struct Case {
    const char* what;
    float scale, degrees;
  };
  for (const Case& c : {Case{"own size", 1, 0}, Case{"enlarged", 2.5f, 0}, Case{"shrunk", 0.6f, 0},
                        Case{"turned", 1.5f, 30}, Case{"upside down", 1, 180}}) {
    SCOPED_TRACE(c.what);
    raster_.Clear(Color::Black());
    const float half = 32 * c.scale, rad = c.degrees * kPi / 180;
    const float cs = std::cos(rad), sn = std::sin(rad);
    // Picture corners bottom-left, bottom-right, top-right, top-left around (100, 100); y down.
    const Vector2 local[4] = {{-half, half}, {half, half}, {half, -half}, {-half, -half}};
    Vector2 corners[4];
    for (int i = 0; i < 4; ++i)
      corners[i] = {100 + local[i].x * cs - local[i].y * sn, 100 + local[i].x * sn + local[i].y * cs};
    DrawList list;
    Draw(list.AddQuad(corners, Color::White(), picture, true));
    // The middle of each block, turned with the picture.
    auto block = [&](float bx, float by) {
      const float lx = bx * half, ly = by * half;
      return At(static_cast<int>(100 + lx * cs - ly * sn), static_cast<int>(100 + lx * sn + ly * cs));
    };
    EXPECT_EQ(block(-0.5f, -0.5f), (Rgb{255, 0, 0}));  // top-left of the picture
    EXPECT_EQ(block(0.5f, -0.5f), (Rgb{0, 255, 0}));
    EXPECT_EQ(block(-0.5f, 0.5f), (Rgb{0, 0, 255}));
    EXPECT_EQ(block(0.5f, 0.5f), (Rgb{255, 255, 255}));
    EXPECT_NEAR(Lit(0, 0, 200, 200), 4 * half * half, 8 * half) << "the area it covers";
  }
  // At its own size on whole pixels every texel lands on one pixel, unblurred.
  raster_.Clear(Color::Black());
  Draw(Quad(10, 10, 74, 74, Color::White(), picture));
  EXPECT_EQ(At(41, 20), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(42, 20), (Rgb{0, 255, 0}));
}

TEST_F(RasteriserTest, EnlargedPicturesAreFilteredBetweenTexelsAndClampedAtTheirEdges) {
  auto ramp = std::make_shared<Image>(2, 1);
  const uint8_t px[8] = {0, 0, 0, 255, 255, 255, 255, 255};  // black, white
  std::copy(px, px + 8, ramp->MutablePixels().begin());
  Draw(Quad(0, 0, 100, 10, Color::White(), ramp));
  EXPECT_EQ(At(5, 5).r, 0);      // the first quarter is the black texel, clamped
  EXPECT_EQ(At(95, 5).r, 255);
  EXPECT_NEAR(At(50, 5).r, 128, 4);
  int last = -1;
  for (int x = 0; x < 100; ++x) {
    EXPECT_GE(At(x, 5).r, last) << x;  // a smooth ramp, never back
    last = At(x, 5).r;
  }
}

TEST_F(RasteriserTest, VertexColoursAreInterpolatedAcrossTheTriangles) {
  DrawCommand c = Quad(0, 0, 100, 100, Color::White());
  c.vertices[0].color = c.vertices[3].color = {1, 0, 0, 1};  // left red
  c.vertices[1].color = c.vertices[2].color = {0, 0, 1, 1};  // right blue
  Draw(c);
  EXPECT_NEAR(At(0, 50).r, 254, 2);
  EXPECT_NEAR(At(99, 50).b, 254, 2);
  EXPECT_NEAR(At(50, 20).r, 127, 3);
  EXPECT_NEAR(At(50, 80).b, 128, 3);
}

TEST_F(RasteriserTest, ClipRectanglesCutShapesAndText) {
  DrawCommand c = Quad(0, 0, 100, 100, {0, 1, 0, 1});
  c.clipped = true;
  c.clip = {20.5f, 30, 10, 40.2f};  // whole pixels 20..30, 30..70 (edges rounded out)
  Draw(c);
  EXPECT_EQ(Count({0, 255, 0}), 11 * 41);
  EXPECT_EQ(At(19, 50), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(20, 30), (Rgb{0, 255, 0}));

  raster_.Clear(Color::Black());
  DrawCommand text;
  text.kind = DrawCommand::Kind::Text;
  text.screenSpace = true;
  text.text.text = "HHHHHH";
  text.text.size = 30;
  text.text.rect = {0, 0, 100, 100};
  text.clipped = true;
  text.clip = {0, 0, 50, 100};
  Draw(text);
  EXPECT_GT(Lit(0, 0, 50, 100), 100);
  EXPECT_EQ(Lit(50, 0, 100, 100), 0);

  // A clip off the surface draws nothing and does not fail.
  c.clip = {500, 500, 10, 10};
  raster_.Clear(Color::Black());
  Draw(c);
  EXPECT_EQ(Lit(0, 0, 100, 100), 0);
}

TEST_F(RasteriserTest, TextTakesTheLabelsFontTintAndAlignment) {
  auto label = [](const char* font, Color tint, TextAlign align) {
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    text.screenSpace = true;
    text.text.text = "Ab";
    text.text.font = font;
    text.text.size = 28;
    text.text.rect = {0, 0, 100, 100};
    text.text.align = align;
    text.tint = tint;
    return text;
  };
  Draw(label("", {1, 0, 0, 1}, TextAlign::UpperLeft));
  const int regular = Lit(0, 0, 50, 50);
  EXPECT_GT(regular, 80);
  EXPECT_EQ(Lit(50, 50, 100, 100), 0);
  int reds = 0, others = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) {
      const Rgb p = At(x, y);
      if (p.r > 200) ++reds;
      if (p.g > 0 || p.b > 0) ++others;
    }
  EXPECT_GT(reds, 40);
  EXPECT_EQ(others, 0) << "the tint colours every glyph";

  raster_.Clear(Color::Black());
  Draw(label("DejaVuSans-Bold", Color::White(), TextAlign::LowerRight));
  EXPECT_EQ(Lit(0, 0, 50, 50), 0);
  EXPECT_GT(Lit(50, 50, 100, 100), regular) << "the bold face, found by its file name, is heavier";

  // A CJK label in the face the localization chose for it.
  raster_.Clear(Color::Black());
  DrawCommand cjk = label("NotoSansCJKjp-Lumora", Color::White(), TextAlign::MiddleCenter);
  cjk.text.text = "再試行";
  Draw(cjk);
  EXPECT_GT(Lit(0, 0, 100, 100), 150);
  EXPECT_EQ(log_.Count(LogLevel::Warning), 0u);
}

TEST_F(RasteriserTest, AnOpaqueBackdropHidesWhatIsUnderItAndASeeThroughOneDoesNot) {
  DrawList list;
  list.AddQuad(std::array<Vector2, 4>{Vector2{0, 100}, {100, 100}, {100, 0}, {0, 0}}.data(), {1, 0, 0, 1}, nullptr, true);
  auto white = std::make_shared<Image>(8, 8);
  std::fill(white->MutablePixels().begin(), white->MutablePixels().end(), uint8_t{255});
  // A white picture stretched far past the surface, tinted: the game's backdrop and fades.
  const Vector2 big[4] = {{-300, 400}, {400, 400}, {400, -300}, {-300, -300}};
  list.AddQuad(big, {0, 0, 1, 0.5f}, white, true, 0, 1);
  list.Sort();
  FrameView view;
  view.width = 100;
  view.height = 100;
  raster_.DrawFrame(list, view);
  EXPECT_NEAR(At(50, 50).r, 127, 1) << "half blue over red";
  EXPECT_NEAR(At(50, 50).b, 128, 1);

  for (Vertex& v : list.commands().back().vertices) v.color.a = 1;
  raster_.DrawFrame(list, view);
  EXPECT_EQ(At(50, 50), (Rgb{0, 0, 255}));
  EXPECT_EQ(At(0, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(At(99, 99), (Rgb{0, 0, 255}));

  // An opaque picture exactly over the surface hides what is under it too; one a pixel short
  // does not.
  auto opaque = Quadrants();
  for (const float right : {100.0f, 99.0f}) {
    DrawList two;
    two.AddQuad(std::array<Vector2, 4>{Vector2{0, 100}, {100, 100}, {100, 0}, {0, 0}}.data(), {1, 1, 0, 1}, nullptr, true);
    two.AddQuad(std::array<Vector2, 4>{Vector2{0, 100}, {right, 100}, {right, 0}, {0, 0}}.data(), Color::White(), opaque,
                true, 0, 1);
    two.Sort();
    raster_.DrawFrame(two, view);
    Rasteriser fresh(fonts_);
    fresh.Resize(100, 100);
    fresh.Clear(view.background);
    for (const DrawCommand& c : two.commands()) fresh.Draw(c, view);
    EXPECT_TRUE(raster_.ToImage().pixels() == fresh.ToImage().pixels()) << right;
  }
}

TEST_F(RasteriserTest, MalformedCommandsAreSkippedWhole) {
  DrawCommand bad = Quad(0, 0, 100, 100, Color::White());
  bad.indices.push_back(7);  // one index past the vertices, and not a multiple of three
  Draw(bad);
  DrawCommand degenerate = Quad(10, 10, 10, 90, Color::White());
  Draw(degenerate);
  DrawCommand far = Quad(-1e9f, -1e9f, 1e9f, 1e9f, {0, 0, 1, 1});
  far.vertices[2].position = {std::nanf(""), 0};
  Draw(far);
  Draw(Quad(0, 0, 100, 100, Color::White(), std::make_shared<Image>()));  // an empty picture
  EXPECT_EQ(Lit(0, 0, 100, 100), 0);
}

TEST_F(RasteriserTest, ScreenshotsAreThePngOfTheBuffer) {
  Draw(Quad(10, 10, 60, 90, {1, 0.5f, 0, 1}));
  testing_support::TempDir dir;
  std::string error;
  ASSERT_TRUE(raster_.SavePng(dir.path() / "shot.png", &error)) << error;
  const auto saved = Image::LoadPng(dir.path() / "shot.png", &error);
  ASSERT_TRUE(saved) << error;
  EXPECT_EQ(saved->pixels(), raster_.ToImage().pixels());
  EXPECT_FALSE(raster_.SavePng(dir.path() / "missing" / "shot.png", &error));
  EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
}

// The frame's first commands, when they stayed the same, come back from the last frame
// instead of being drawn again: every frame must still look as if drawn afresh, whether the
// scene over them moved, their picture changed, their tint changed or the camera moved.
TEST_F(RasteriserTest, FramesThatKeepTheirFirstCommandsLookAsIfDrawnAfresh) {
  auto noise = std::make_shared<Image>(64, 64);
  for (size_t i = 0; i < noise->pixels().size(); ++i)
    noise->MutablePixels()[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  for (const bool onScreen : {false, true}) {  // the backdrop in the world, or on a canvas
    FrameView view;
    view.width = 100;
    view.height = 100;
    view.hasCamera = true;
    view.pixelsPerUnit = 10;
    for (int i = 0; i < 9; ++i) {
      if (i == 3) {
        noise->PixelAt(30, 30)[0] ^= 0xFF;
        noise->Touch({30, 30, 1, 1});
      }
      if (i >= 6) view.eye = {0.5f * static_cast<float>(i - 5), -0.3f};  // the camera moves on
      DrawList list;
      const Vector2 world[4] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};  // the whole surface
      const Vector2 screen[4] = {{0, 100}, {100, 100}, {100, 0}, {0, 0}};
      list.AddQuad(onScreen ? screen : world, i == 4 ? Color{1, 1, 1, 0.5f} : Color::White(), noise, onScreen, -1);
      const Vector2 mover[4] = {{-4.0f + static_cast<float>(i), -1}, {-2.0f + static_cast<float>(i), -1},
                                {-2.0f + static_cast<float>(i), 1}, {-4.0f + static_cast<float>(i), 1}};
      list.AddQuad(mover, {1, 0, 0, 0.7f}, nullptr, false, 0, 1);
      list.Sort();
      if (onScreen) std::rotate(list.commands().begin(), list.commands().end() - 1, list.commands().end());
      raster_.DrawFrame(list, view);
      Rasteriser fresh(fonts_);
      fresh.DrawFrame(list, view);
      EXPECT_TRUE(raster_.ToImage().pixels() == fresh.ToImage().pixels()) << "frame " << i << (onScreen ? " on screen" : "");
    }
  }
}

// Screen pictures that stay the same from frame to frame (the HUD over a moving level) are
// sampled once and then only blended: every frame must still look as if drawn afresh, as the
// scene under them moves, and when their tint, picture, place or the surface changes.
TEST_F(RasteriserTest, ScreenPicturesThatStayTheSameLookAsIfDrawnAfresh) {
  auto noise = std::make_shared<Image>(40, 30);
  for (size_t i = 0; i < noise->pixels().size(); ++i)
    noise->MutablePixels()[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  FrameView view;
  view.hasCamera = true;
  view.pixelsPerUnit = 10;
  bool stamped = false;
  for (int i = 0; i < 10; ++i) {
    view.width = i >= 8 ? 120 : 100;
    view.height = 100;
    if (i == 5) {
      noise->PixelAt(10, 10)[3] ^= 0x7F;
      noise->Touch({10, 10, 1, 1});
    }
    const float shift = i >= 6 ? 3.5f : 0;
    DrawList list;
    const Vector2 mover[4] = {{-4.0f + static_cast<float>(i), -3}, {-1.0f + static_cast<float>(i), -3},
                              {-1.0f + static_cast<float>(i), 3}, {-4.0f + static_cast<float>(i), 3}};
    list.AddQuad(mover, {0.2f, 0.8f, 0.4f, 1}, nullptr, false, 0, 0);
    // Enlarged and see-through; at its own size on whole pixels; turned.
    const Vector2 panel[4] = {{5 + shift, 90}, {95 + shift, 90}, {95 + shift, 40}, {5 + shift, 40}};
    list.AddQuad(panel, i == 4 ? Color{1, 0.5f, 0.5f, 0.6f} : Color{1, 1, 1, 0.8f}, noise, true, 0, 1);
    const Vector2 own[4] = {{10, 40}, {50, 40}, {50, 10}, {10, 10}};
    list.AddQuad(own, Color::White(), noise, true, 0, 2);
    const Vector2 turned[4] = {{60.3f, 35.2f}, {92.1f, 20.7f}, {80.4f, 2.5f}, {52.6f, 14.9f}};
    list.AddQuad(turned, Color::White(), noise, true, 0, 3);
    list.Sort();
    raster_.DrawFrame(list, view);
    stamped = stamped || raster_.cachedStamps() > 0;
    Rasteriser fresh(fonts_);
    fresh.DrawFrame(list, view);
    EXPECT_TRUE(raster_.ToImage().pixels() == fresh.ToImage().pixels()) << "frame " << i;
  }
  EXPECT_TRUE(stamped);
}

// A screen picture moved by whole pixels (the pointing hand on its way) is the same stamp put
// elsewhere: its pixels are the first place's moved, exactly what drawing it there afresh
// gives; moved by a part of a pixel, cut by the surface or its clip, it is sampled where it lands.
TEST_F(RasteriserTest, ScreenPicturesMovedByWholePixelsAreTheSamePixelsMoved) {
  auto hand = std::make_shared<Image>(37, 41);
  for (size_t i = 0; i < hand->pixels().size(); ++i)
    hand->MutablePixels()[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
  FrameView view;
  view.width = 100, view.height = 100;
  struct Place {
    float x, y;
    bool clipped;
  };
  // Shrunk to 17.3 x 19.6 pixels from a corner inside a pixel; then whole pixels on, a part of
  // a pixel on, past the surface's side, back, inside a clip and across it.
  const Place places[] = {{20.3f, 30.7f, false}, {20.3f, 30.7f, false}, {27.3f, 41.7f, false},
                          {59.3f, 12.7f, false}, {59.55f, 12.7f, false}, {88.3f, 70.7f, false},
                          {27.3f, 41.7f, false}, {30.3f, 44.7f, true},   {40.3f, 44.7f, true}};
  std::vector<uint32_t> first;  // the picture's pixels at the first place, from its corner pixel
  const auto pixelsAt = [](const Image& image, int x0, int y0) {
    std::vector<uint32_t> out;
    for (int y = y0 - 1; y < y0 + 22; ++y)
      for (int x = x0 - 1; x < x0 + 20; ++x) {
        uint32_t w;
        std::memcpy(&w, image.PixelAt(x, y), 4);
        out.push_back(w);
      }
    return out;
  };
  bool stamped = false;
  for (size_t i = 0; i < std::size(places); ++i) {
    const Place& at = places[i];
    DrawList list;
    const Vector2 ground[4] = {{0, 100}, {100, 100}, {100, 0}, {0, 0}};
    list.AddQuad(ground, {0.2f, 0.3f, 0.4f, 1}, nullptr, true, 0, 0);
    const Vector2 corners[4] = {{at.x, at.y + 19.6f}, {at.x + 17.3f, at.y + 19.6f}, {at.x + 17.3f, at.y}, {at.x, at.y}};
    DrawCommand& quad = list.AddQuad(corners, {1, 0.9f, 0.8f, 0.7f}, hand, true, 0, 1);
    quad.clipped = at.clipped;
    quad.clip = {25, 40, 30, 40};
    list.Sort();
    raster_.DrawFrame(list, view);
    stamped = stamped || raster_.cachedStamps() > 0;
    Rasteriser fresh(fonts_);
    fresh.SetDamageTracking(false);
    fresh.DrawFrame(list, view);
    const Image drawn = raster_.ToImage();
    EXPECT_TRUE(drawn.pixels() == fresh.ToImage().pixels()) << "frame " << i;
    if (i == 0) first = pixelsAt(drawn, 20, 30);
    if (i == 2 || i == 3 || i == 6) {
      EXPECT_TRUE(pixelsAt(drawn, static_cast<int>(at.x), static_cast<int>(at.y)) == first) << "frame " << i;
    }
  }
  EXPECT_TRUE(stamped);
}

// Shapes reaching far past the surface (a zoomed-in shape cut into thin triangles) are cut to
// it before their rows are stepped: still exactly the pixels whose centres they hold.
TEST_F(RasteriserTest, ShapesReachingFarPastTheSurfaceCoverThePixelsTheyHold) {
  struct Case {
    const char* what;
    Vector2 a, b, c;
  };
  const Case cases[] = {
      {"a fan's thin slice from far away", {-4000, 51.3f}, {3000, 20.2f}, {3000, 80.9f}},
      {"one far larger than the surface", {-9000, -9000}, {9000, -8000}, {100, 9000}},
      {"a sliver over a corner", {-500, 530}, {530, -500.5f}, {-500, 540.3f}},
      {"steep, from far above and below", {40.2f, -7000}, {61.7f, 7000}, {39.1f, 6900}},
  };
  for (const Case& c : cases) {
    raster_.Clear(Color::Black());
    DrawList list;
    Draw(list.AddPolygon({c.a, c.b, c.c}, Color::White(), true));
    // Signed distance of a point from the line through p and q.
    auto edge = [](Vector2 p, Vector2 q, double x, double y) {
      const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
      return (dx * (y - p.y) - dy * (x - p.x)) / std::hypot(dx, dy);
    };
    int wrong = 0, inside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double e0 = edge(c.a, c.b, px, py), e1 = edge(c.b, c.c, px, py), e2 = edge(c.c, c.a, px, py);
        const bool nearEdge = std::min({std::fabs(e0), std::fabs(e1), std::fabs(e2)}) < 0.02;
        const bool in = (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
        inside += in;
        if (!nearEdge && in != (At(x, y) == Rgb{255, 255, 255})) ++wrong;
      }
    EXPECT_GT(inside, 0) << c.what;
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

// The buffer keeps the last frame and only what changed is drawn again. Whatever changes from
// frame to frame (a shape moving, a picture's pixels, a tint, a clip, a text, commands coming
// and going, changes scattered over the surface, the camera), every frame must be exactly what
// a full redraw gives, and the part drawn again must be no more than what changed.
TEST_F(RasteriserTest, FramesDrawnOnlyWhereTheyChangedLookAsIfDrawnAfresh) {
  auto noise = [](int w, int h, unsigned seed) {
    auto image = std::make_shared<Image>(w, h);
    for (size_t i = 0; i < image->pixels().size(); ++i)
      image->MutablePixels()[i] = static_cast<uint8_t>(((i + seed) * 2654435761u) >> 13);
    return image;
  };
  const auto backdrop = noise(64, 64, 1), panel = noise(40, 30, 7), mask = noise(16, 16, 3);
  for (size_t i = 3; i < mask->pixels().size(); i += 4) mask->MutablePixels()[i] = 255;
  FrameView view;
  view.width = 120;
  view.height = 100;
  view.hasCamera = true;
  view.pixelsPerUnit = 10;
  struct Frame {
    const char* what;
    bool whole;        // drawn whole
    PixelRegion near;  // the damage lies inside this (empty: nothing was drawn)
  };
  const Frame frames[] = {
      {"the first frame", true, {}},
      {"nothing changed", false, {}},
      {"the shape moved", false, {8, 8, 44, 34}},
      {"the label's text", false, {60, 0, 60, 24}},
      {"a picture's pixels", false, {86, 64, 26, 26}},
      {"the panel's tint", false, {2, 37, 97, 57}},
      {"the clip grew", false, {70, 30, 50, 40}},
      {"a command came", false, {20, 60, 30, 30}},
      {"it went again", false, {20, 60, 30, 30}},
      {"changes all over", false, {0, 0, 120, 100}},
      {"the thin slice from far away moved", false, {0, 25, 120, 40}},
      {"the camera moved", true, {}},
      {"nothing changed", false, {}},
  };
  for (int i = 0; i < static_cast<int>(std::size(frames)); ++i) {
    SCOPED_TRACE(frames[i].what);
    if (i == 4) {
      mask->PixelAt(5, 5)[0] ^= 0xFF;
      mask->Touch({5, 5, 1, 1});
    }
    if (i == 11) view.eye = {0.3f, -0.2f};
    DrawList list;
    const Vector2 world[4] = {{-8, -6}, {8, -6}, {8, 6}, {-8, 6}};  // past the whole surface
    list.AddQuad(world, Color::White(), backdrop, false, -1);
    const float x = i >= 2 ? -3.5f : -4.5f;
    const Vector2 mover[4] = {{x, 1.5f}, {x + 2, 1.5f}, {x + 2, 3.5f}, {x, 3.5f}};
    list.AddQuad(mover, {1, 0, 0, 0.7f}, nullptr, false, 0, 0);
    const float far = i >= 10 ? 1.3f : 0;
    list.AddPolygon({{-400, 0.2f + far}, {400, -0.4f + far}, {400, 0.6f + far}}, {0, 1, 0, 0.5f}, false, 0, 1);
    const Vector2 own[4] = {{90, 84}, {106, 84}, {106, 68}, {90, 68}};
    list.AddQuad(own, Color::White(), mask, true, 0, 2);
    const Vector2 pane[4] = {{5, 90}, {95, 90}, {95, 40}, {5, 40}};
    list.AddQuad(pane, i >= 5 ? Color{1, 0.5f, 0.5f, 0.6f} : Color{1, 1, 1, 0.8f}, panel, true, 0, 3);
    const Vector2 clipped[4] = {{60, 70}, {118, 70}, {118, 32}, {60, 32}};
    DrawCommand& cut = list.AddQuad(clipped, {0.2f, 0.3f, 1, 0.5f}, nullptr, true, 0, 4);
    cut.clipped = true;
    cut.clip = i >= 6 ? Rect{72, 34, 40, 30} : Rect{80, 40, 20, 20};
    if (i == 7) {
      const Vector2 guest[4] = {{25, 85}, {45, 85}, {45, 65}, {25, 65}};
      list.AddQuad(guest, {1, 1, 0, 0.9f}, nullptr, true, 0, 5);
    }
    for (int k = 0; k < 6; ++k) {  // six dots far apart: more places than the damage keeps
      const float dx = static_cast<float>(k % 3) * 45 + (i >= 9 ? 1.5f : 0), dy = static_cast<float>(k / 3) * 80;
      const Vector2 dot[4] = {{4 + dx, 14 + dy}, {10 + dx, 14 + dy}, {10 + dx, 8 + dy}, {4 + dx, 8 + dy}};
      list.AddQuad(dot, {1, 1, 1, 0.5f}, nullptr, true, 0, 6);
    }
    DrawCommand label;
    label.kind = DrawCommand::Kind::Text;
    label.screenSpace = true;
    label.text.text = i >= 3 ? "Go" : "Ok";
    label.text.size = 18;
    label.text.rect = {64, 2, 50, 20};
    label.sortingOrder = 7;
    list.Add(label);
    list.Sort();

    raster_.DrawFrame(list, view);
    Rasteriser fresh(fonts_);
    fresh.SetDamageTracking(false);
    fresh.DrawFrame(list, view);
    EXPECT_TRUE(raster_.ToImage().pixels() == fresh.ToImage().pixels());
    EXPECT_EQ(raster_.lastFrameWhole(), frames[i].whole);
    if (!frames[i].whole) {
      const PixelRegion damage = raster_.lastDamage(), near = frames[i].near;
      if (near.empty()) {
        EXPECT_TRUE(damage.empty()) << damage.x << "," << damage.y << " " << damage.width << "x" << damage.height;
      } else {
        EXPECT_FALSE(damage.empty());
        EXPECT_TRUE(damage.x >= near.x && damage.y >= near.y && damage.x + damage.width <= near.x + near.width &&
                    damage.y + damage.height <= near.y + near.height)
            << damage.x << "," << damage.y << " " << damage.width << "x" << damage.height;
      }
    }
  }
}
