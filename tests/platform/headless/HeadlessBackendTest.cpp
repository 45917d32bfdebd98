#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/raster/FontLibrary.h"
#include "platform/render/TextMetrics.h"
#include "platform/scratch/ScratchMask.h"
#include "platform/sdl/SdlRenderBackend.h"
#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// A renderer whose commands the test writes directly.
class Scripted : public Renderer {
 public:
  std::function<void(DrawList&)> draw;
  void Draw(DrawList& out) const override {
    if (draw) draw(out);
  }
};

class ScriptedScreen : public ScreenDrawer {
 public:
  std::function<void(DrawList&)> draw;
  void DrawScreen(DrawList& out) const override {
    if (draw) draw(out);
  }
};

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

Rgb At(const Image& img, int x, int y) {
  const uint8_t* p = img.PixelAt(x, y);
  return {p[0], p[1], p[2]};
}

// Pixels brighter than the black background inside [x0, x1) x [y0, y1).
int Lit(const Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (img.PixelAt(x, y)[0] > 128) ++n;
  return n;
}

}  // namespace

// A 200x400 surface seen by a camera at the origin with 100 pixels per world unit: world
// (0, 0) is pixel (100, 200), world (1, 1) is pixel (200, 100).
class HeadlessTest : public testing_support::EngineTest {
 protected:
  HeadlessTest() {
    BackendOptions options;
    options.width = 200;
    options.height = 400;
    std::string error;
    EXPECT_TRUE(backend_.Open(engine(), options, &error)) << error;
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->orthographicSize = 2;
    cam->backgroundColor = Color::Black();
  }
  ~HeadlessTest() override { backend_.Close(); }

  Scripted* World(std::function<void(DrawList&)> draw) {
    auto* s = GameObject::Create("Shape")->AddComponent<Scripted>();
    s->draw = std::move(draw);
    return s;
  }
  ScriptedScreen* OnScreen(std::function<void(DrawList&)> draw) {
    auto* s = GameObject::Create("Label")->AddComponent<ScriptedScreen>();
    s->draw = std::move(draw);
    return s;
  }
  Image FrameAndRead() {
    backend_.Frame();
    return backend_.ReadPixels();
  }

  HeadlessBackend backend_;
};

TEST_F(HeadlessTest, ShapesLandWhereTheCameraPutsThemInSortingOrder) {
  World([](DrawList& out) {
    // A red square of 1 x 1 units round the origin, and a blue one over its right half on a
    // higher layer, submitted first: the layer decides, not the submission.
    const Vector2 blue[4] = {{0, -0.5f}, {1, -0.5f}, {1, 0.5f}, {0, 0.5f}};
    out.AddQuad(blue, {0, 0, 1, 1}, nullptr, false, 1, 0);
    const Vector2 red[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    out.AddQuad(red, {1, 0, 0, 1}, nullptr, false, 0, 0);
  });
  const Image img = FrameAndRead();
  ASSERT_EQ(img.width(), 200);
  ASSERT_EQ(img.height(), 400);
  EXPECT_EQ(At(img, 75, 200), (Rgb{255, 0, 0}));   // world (-0.25, 0)
  EXPECT_EQ(At(img, 125, 200), (Rgb{0, 0, 255}));  // world (0.25, 0): blue on top
  EXPECT_EQ(At(img, 180, 200), (Rgb{0, 0, 255}));
  EXPECT_EQ(At(img, 40, 200), (Rgb{0, 0, 0}));     // world (-0.6, 0): background
  EXPECT_EQ(At(img, 75, 130), (Rgb{0, 0, 0}));     // world (-0.25, 0.7): above the square
}

TEST_F(HeadlessTest, PicturesKeepTheirOrientationAndAreTintedAndBlended) {
  // Four 2x2 blocks: red, green (top row), blue, white. (SDL's software renderer samples a
  // 2x2 texture wrongly, so the picture is 4x4.)
  auto picture = std::make_shared<Image>(4, 4);
  const uint8_t px[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 4; ++c) picture->PixelAt(x, y)[c] = px[(x / 2) + 2 * (y / 2)][c];
  picture->Touch();
  World([picture](DrawList& out) {
    const Vector2 quad[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    out.AddQuad(quad, Color::White(), picture);
    // Half-transparent white over the lower half of the picture.
    const Vector2 veil[4] = {{-1, -1.5f}, {1, -1.5f}, {1, -0.6f}, {-1, -0.6f}};
    out.AddQuad(veil, {1, 1, 1, 0.5f}, nullptr, false, 0, 1);
  });
  const Image img = FrameAndRead();
  EXPECT_EQ(At(img, 50, 150), (Rgb{255, 0, 0}));   // screen top-left of the picture: its first pixel
  EXPECT_EQ(At(img, 150, 150), (Rgb{0, 255, 0}));  // top-right
  EXPECT_EQ(At(img, 50, 250), (Rgb{0, 0, 255}));   // bottom-left
  EXPECT_EQ(At(img, 150, 250), (Rgb{255, 255, 255}));
  const Rgb veiled = At(img, 50, 280);  // blue under 50% white
  EXPECT_NEAR(veiled.r, 128, 3);
  EXPECT_NEAR(veiled.b, 255, 3);

  // A changed picture is uploaded again on the next frame.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) picture->PixelAt(x, y)[1] = 255;
  picture->Touch();
  EXPECT_EQ(At(FrameAndRead(), 50, 150), (Rgb{255, 255, 0}));
}

TEST_F(HeadlessTest, LinesAreDrawnAlongTheirPoints) {
  auto* line = GameObject::Create("Stroke")->AddComponent<LineRenderer>();
  line->SetPositions({{-0.8f, 1, 0}, {0.8f, 1, 0}, {0.8f, -1, 0}});
  line->SetWidth(0.1f);
  line->SetColor({0, 1, 0, 1});
  const Image img = FrameAndRead();
  EXPECT_EQ(At(img, 100, 100), (Rgb{0, 255, 0}));  // on the top stroke (y = 1)
  EXPECT_EQ(At(img, 180, 200), (Rgb{0, 255, 0}));  // on the right stroke (x = 0.8)
  EXPECT_EQ(At(img, 100, 120), (Rgb{0, 0, 0}));    // 0.2 below the top stroke
  EXPECT_EQ(At(img, 100, 300), (Rgb{0, 0, 0}));    // the line is open: no stroke back
}

TEST_F(HeadlessTest, TextIsRasterisedInsideItsBoxWhereItsAlignmentSays) {
  TextRun run;
  run.text = "HHHH";
  run.size = 24;
  run.rect = {20, 40, 160, 100};
  auto* label = OnScreen([&run](DrawList& out) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.screenSpace = true;
    c.text = run;
    c.tint = Color::White();
    out.Add(std::move(c));
  });
  (void)label;
  run.align = TextAlign::UpperLeft;
  Image img = FrameAndRead();
  EXPECT_GT(Lit(img, 20, 40, 100, 90), 100);   // upper-left quarter of the box
  EXPECT_EQ(Lit(img, 100, 90, 180, 140), 0);   // nothing lower right
  EXPECT_EQ(Lit(img, 0, 0, 200, 40), 0);       // nothing above the box
  run.align = TextAlign::LowerRight;
  img = FrameAndRead();
  EXPECT_EQ(Lit(img, 20, 40, 100, 90), 0);
  EXPECT_GT(Lit(img, 100, 90, 180, 140), 100);
}

TEST_F(HeadlessTest, AnUnknownFontFallsBackToTheDefaultWithOneWarning) {
  OnScreen([](DrawList& out) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.screenSpace = true;
    c.text.text = "Fallback";
    c.text.font = "NoSuchFont";
    c.text.size = 20;
    c.text.rect = {0, 0, 200, 60};
    out.Add(std::move(c));
  });
  const Image first = FrameAndRead();
  FrameAndRead();
  EXPECT_GT(Lit(first, 0, 0, 200, 60), 50);
  EXPECT_EQ(log_.Count(LogLevel::Warning, "'NoSuchFont' not found"), 1u);
}

TEST_F(HeadlessTest, TheRealMeasurerIsInstalledWhileOpen) {
  const Vector2 one = TextMetrics::Measure("Hello", "", 20);
  const Vector2 two = TextMetrics::Measure("Hello\nHello", "", 20);
  EXPECT_GT(one.x, 30);
  EXPECT_NE(one.x, 0.55f * 20 * 5);  // not the estimate
  EXPECT_FLOAT_EQ(two.x, one.x);
  EXPECT_NEAR(two.y, 2 * one.y, 2);
  const Vector2 wrapped = TextMetrics::Measure("Hello Hello Hello", "", 20, one.x + 20);
  EXPECT_LE(wrapped.x, one.x + 20);
  EXPECT_NEAR(wrapped.y, 3 * one.y, 3);
  backend_.Close();
  EXPECT_FLOAT_EQ(TextMetrics::Measure("Hello", "", 20).x, 0.55f * 20 * 5);
}

TEST_F(HeadlessTest, ScreenshotsArePngsOfTheLastFrame) {
  World([](DrawList& out) { out.AddPolygon({{-1, -1}, {1, -1}, {0, 1}}, {1, 0.5f, 0, 1}); });
  const Image shown = FrameAndRead();
  const auto file = data_.path() / "shot.png";
  std::string error;
  ASSERT_TRUE(backend_.SaveScreenshot(file, &error)) << error;
  const auto saved = Image::LoadPng(file, &error);
  ASSERT_TRUE(saved) << error;
  ASSERT_EQ(saved->width(), 200);
  EXPECT_EQ(saved->pixels(), shown.pixels());
  EXPECT_EQ(At(*saved, 100, 250), (Rgb{255, 128, 0}));

  EXPECT_FALSE(backend_.SaveScreenshot(data_.path() / "missing" / "dir" / "shot.png", &error));
  EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
}

TEST_F(HeadlessTest, DrawingCanBeTurnedOffAndPixelsAreStillThereOnRequest) {
  World([](DrawList& out) {
    const Vector2 q[4] = {{-2, -4}, {2, -4}, {2, 4}, {-2, 4}};
    out.AddQuad(q, {0, 0, 1, 1});
  });
  backend_.SetRendering(false);
  backend_.Frame();
  EXPECT_EQ(RenderSystem::Get().framesDrawn(), 0);
  EXPECT_EQ(At(backend_.ReadPixels(), 10, 10), (Rgb{0, 0, 255}));  // drawn when asked
}

TEST_F(HeadlessTest, EachFrameIsOneSixtiethOfSimulatedTimeForEveryClock) {
  const double local = clock().localNow().seconds;
  // The fixture's chosen date survives opening the backend; a fresh clock starts from the
  // system's date instead.
  EXPECT_EQ(clock().localNow().Split().year, 2026);
  EXPECT_EQ(clock().localNow().Split().month, 1);
  for (int i = 0; i < 120; ++i) backend_.Frame();
  EXPECT_NEAR(clock().realtimeSinceStartup(), 2.0, 1e-9);
  EXPECT_NEAR(clock().time(), 2.0, 1e-4);
  EXPECT_NEAR(clock().localNow().seconds - local, 2.0, 1e-4);
  EXPECT_EQ(backend_.frames(), 120);
}

// Injected input goes through the same translator as a window's events and arrives on the
// next frame; one finger plays, a second is ignored until the first lifts.
TEST_F(HeadlessTest, InjectedPointerArrivesLikeRealInput) {
  Input& input = Input::Get();
  backend_.PointerDown({10, 20});
  EXPECT_FALSE(input.GetPointer());  // not before the frame
  backend_.Frame();
  EXPECT_TRUE(input.GetPointerDown());
  EXPECT_EQ(input.pointerPosition(), (Vector2{10, 20}));
  backend_.TouchDown(7, {150, 300});  // a finger while the mouse is pressed: ignored
  backend_.PointerMove({30, 40});
  backend_.Frame();
  EXPECT_TRUE(input.GetPointer());
  EXPECT_EQ(input.pointerPosition(), (Vector2{30, 40}));
  backend_.PointerUp({30, 40});
  backend_.Frame();
  EXPECT_TRUE(input.GetPointerUp());

  backend_.TouchDown(1, {100, 200});
  backend_.TouchDown(2, {10, 10});
  backend_.TouchMove(2, {20, 20});
  backend_.Frame();
  EXPECT_TRUE(input.GetPointerDown());
  EXPECT_NEAR(input.pointerPosition().x, 100, 1e-3);
  EXPECT_NEAR(input.pointerPosition().y, 200, 1e-3);
  backend_.TouchUp(2, {20, 20});
  backend_.Frame();
  EXPECT_TRUE(input.GetPointer());  // the second finger lifting ends nothing
  backend_.TouchUp(1, {120, 220});
  backend_.Frame();
  EXPECT_TRUE(input.GetPointerUp());
  EXPECT_NEAR(input.pointerPosition().x, 120, 1e-3);  // through 0..1 touch coordinates
  EXPECT_NEAR(input.pointerPosition().y, 220, 1e-3);
}

namespace {

// Four 32x32 blocks: red, green on the top row, blue, white below; one world unit.
std::shared_ptr<Sprite> Quadrants(float ppu = 64) {
  auto image = std::make_shared<Image>(64, 64);
  const uint8_t px[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 4; ++c) image->PixelAt(x, y)[c] = px[(x / 32) + 2 * (y / 32)][c];
  image->Touch();
  return Sprite::FromImage(image, "quadrants", ppu);
}

}  // namespace

// A fault once made here: the tinted copy of a picture was blended over black while it was
// made, so its see-through pixels came out darker than the picture.
TEST_F(HeadlessTest, TintedSeeThroughPicturesKeepTheirColour) {
  auto image = std::make_shared<Image>(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = image->PixelAt(x, y);
      p[0] = 255, p[1] = 255, p[2] = 255, p[3] = 128;  // white at half alpha
    }
  image->Touch();
  auto* sr = GameObject::Create("Veil")->AddComponent<SpriteRenderer>();
  sr->sprite = Sprite::FromImage(image, "veil", 100);  // its own size on screen
  sr->color = {1, 0.5f, 1, 1};                         // tinted green only: the copy path
  const Rgb tinted = At(FrameAndRead(), 100, 200);
  sr->color = Color::White();
  const Rgb plain = At(FrameAndRead(), 100, 200);
  EXPECT_NEAR(plain.r, 128, 2);
  EXPECT_NEAR(tinted.r, plain.r, 2);
}

TEST_F(HeadlessTest, FlippingShowsTheMirroredPicture) {
  auto* sr = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>();
  sr->sprite = Quadrants();  // 1 x 1 unit: 100 x 100 pixels round the centre
  Image img = FrameAndRead();
  EXPECT_EQ(At(img, 75, 175), (Rgb{255, 0, 0}));  // top-left quarter
  sr->flipX = true;
  img = FrameAndRead();
  EXPECT_EQ(At(img, 75, 175), (Rgb{0, 255, 0}));
  sr->flipX = false;
  sr->flipY = true;
  img = FrameAndRead();
  EXPECT_EQ(At(img, 75, 175), (Rgb{0, 0, 255}));
  sr->flipY = false;
  sr->color = {1, 1, 1, 0};  // invisible
  img = FrameAndRead();
  EXPECT_EQ(At(img, 75, 175), (Rgb{0, 0, 0}));
}

namespace {

// The same frame drawn by the window's code (SdlRenderBackend, here over SDL's software
// renderer so no display is needed).
Image DrawnLikeTheWindow(const DrawList& list, const FrameView& view) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, view.width, view.height, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  Image out;
  if (renderer) {
    FontLibrary fonts(testing_support::AssetsDir() / "fonts");
    SdlRenderBackend window(renderer, fonts);
    window.SetPresent(false);
    window.DrawFrame(list, view);
    std::string error;
    EXPECT_TRUE(window.ReadPixels(out, &error)) << error;
    SDL_DestroyRenderer(renderer);
  }
  if (surface) SDL_FreeSurface(surface);
  return out;
}

}  // namespace

// Headless frames come from the engine's rasteriser, window frames from SDL: sprites at any
// size, tint and turn, and see-through vector shapes must look the same in both. SDL's
// software triangles sample the nearest texel where the rasteriser filters, so edges differ
// by a pixel or two; where a colour is flat all around, both must show it, and both must
// cover the same area.
TEST_F(HeadlessTest, FramesAgreeWithTheWindowsDrawing) {
  struct Case {
    const char* what;
    Vector3 position;
    float angle;
    Vector3 scale;
    bool flipX, flipY;
    Color color;
  };
  const Case cases[] = {
      {"own size", {0, 0, 0}, 0, {0.64f, 0.64f, 1}, false, false, Color::White()},  // 64 px at 100 px/unit
      {"stretched", {0.1f, -0.2f, 0}, 0, {1, 0.5f, 1}, false, false, Color::White()},
      {"tinted", {0, 0, 0}, 0, {1, 1, 1}, false, false, {1, 0.5f, 0.25f, 0.6f}},
      {"turned", {0, 0, 0}, 30, {1, 1, 1}, false, false, Color::White()},
      {"flipped", {0, 0.5f, 0}, 0, {1, 1, 1}, true, false, Color::White()},
      {"flipped and turned", {0, 0, 0}, 90, {1.2f, 0.8f, 1}, false, true, {0.5f, 1, 1, 1}},
  };
  auto* sr = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>();
  sr->sprite = Quadrants();
  auto compare = [&](const char* what, int minFlat) {
    const Image ours = FrameAndRead();
    const Image window = DrawnLikeTheWindow(RenderSystem::Get().BuildFrame(), RenderSystem::Get().CurrentView());
    ASSERT_EQ(window.width(), ours.width()) << what;
    int lit = 0, litWindow = 0, flat = 0, wrong = 0;
    for (int y = 3; y < 397; ++y)
      for (int x = 3; x < 197; ++x) {
        const Rgb b = At(window, x, y);
        if (b.r + b.g + b.b > 0) ++litWindow;
        const Rgb a = At(ours, x, y);
        if (a.r + a.g + a.b > 0) ++lit;
        bool uniform = true;
        for (int dy = -3; dy <= 3 && uniform; ++dy)
          for (int dx = -3; dx <= 3 && uniform; ++dx) uniform = At(window, x + dx, y + dy) == b;
        if (!uniform || b.r + b.g + b.b == 0) continue;
        ++flat;
        if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12) ++wrong;
      }
    EXPECT_GT(flat, minFlat) << what;
    EXPECT_LT(wrong, flat / 100) << what << ": " << wrong << " of " << flat << " flat pixels differ";
    EXPECT_NEAR(lit, litWindow, litWindow / 25) << what;
  };
  for (const Case& c : cases) {
    sr->transform()->SetPosition(c.position);
    sr->transform()->SetLocalEulerAngles({0, 0, c.angle});
    sr->transform()->SetLocalScale(c.scale);
    sr->flipX = c.flipX;
    sr->flipY = c.flipY;
    sr->color = c.color;
    compare(c.what, 1000);
  }
  sr->gameObject()->SetActive(false);

  // A circle and a half-transparent fan over it, cut into triangles.
  World([](DrawList& out) {
    std::vector<Vector2> circle;
    for (int i = 0; i < 40; ++i) {
      const float a = static_cast<float>(i) * 2 * kPi / 40;
      circle.push_back({0.8f * std::cos(a), 0.2f + 0.8f * std::sin(a)});
    }
    out.AddPolygon(circle, {0.2f, 0.6f, 1, 1});
    std::vector<Vector2> veil;
    for (int i = 0; i < 24; ++i) {
      const float a = static_cast<float>(i) * 2 * kPi / 24;
      veil.push_back({0.5f * std::cos(a), -0.3f + 0.5f * std::sin(a)});
    }
    out.AddPolygon(veil, {1, 1, 1, 0.5f}, false, 0, 1);
  });
  compare("vector shapes", 10000);
  const Rgb inVeil = At(backend_.ReadPixels(), 100, 240);  // world (0, -0.4): inside both shapes
  EXPECT_NEAR(inVeil.r, 153, 2);  // (51, 153, 255) under 50% white
  EXPECT_NEAR(inVeil.g, 204, 2);
}

// A scratch mask under the brush changes a few pixels of its picture: the window uploads only
// the changed rectangle again, not the whole texture every frame.
TEST_F(HeadlessTest, TheWindowUploadsOnlyTheChangedPartOfAScratchedPicture) {
  auto picture = std::make_shared<Image>(200, 200);
  std::fill(picture->MutablePixels().begin(), picture->MutablePixels().end(), uint8_t{255});
  auto* mask = GameObject::Create("Mask")->AddComponent<ScratchMask>();
  mask->mode = ScratchMode::Restore;
  mask->brushRadius = 10;
  mask->SetPicture(picture, 100);
  mask->Scratch(Vector2{0, 0});  // something to draw
  mask->EndStroke();

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 400, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_TRUE(renderer) << SDL_GetError();
  {
    FontLibrary fonts(testing_support::AssetsDir() / "fonts");
    SdlRenderBackend window(renderer, fonts);
    window.SetPresent(false);
    auto draw = [&] { window.DrawFrame(RenderSystem::Get().BuildFrame(), RenderSystem::Get().CurrentView()); };
    draw();
    EXPECT_EQ(window.uploadedPixels(), 200 * 200);
    mask->Scratch(Vector2{0.5f, 0.5f});  // a new stroke: one dab of radius 10 px
    mask->EndStroke();
    draw();
    EXPECT_LE(window.uploadedPixels() - 200 * 200, 21 * 21);
    EXPECT_GT(window.uploadedPixels() - 200 * 200, 200);
    draw();
    EXPECT_LE(window.uploadedPixels() - 200 * 200, 21 * 21) << "nothing changed, nothing uploaded";
    // What was uploaded is what the mask shows: the dab appears in the window's frame.
    Image frame;
    std::string error;
    ASSERT_TRUE(window.ReadPixels(frame, &error)) << error;
    EXPECT_EQ(At(frame, 150, 150), (Rgb{255, 255, 255}));  // world (0.5, 0.5)
    EXPECT_EQ(At(frame, 150, 250), (Rgb{0, 0, 0}));
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

// A fault once seen in the window: SDL's software renderer mapped a picture into each of its
// two triangles on its own, shifted against each other, so a half-wiped mud mask showed hard
// straight-edged triangles instead of the brush's round strokes (and a large background a seam
// along its diagonal). What is left of a wiped mask must look the same in the window's drawing
// as in the rasteriser's, at any scale, turn and mirroring, over a background drawn smaller
// than its picture.
TEST_F(HeadlessTest, AHalfWipedMaskShowsItsStrokesInTheWindowAsInTheRasteriser) {
  auto checks = std::make_shared<Image>(1080, 1920);  // 60-texel checks, drawn at half size
  for (int y = 0; y < checks->height(); ++y)
    for (int x = 0; x < checks->width(); ++x) {
      uint8_t* p = checks->PixelAt(x, y);
      p[0] = (x / 60) % 2 ? 200 : 60, p[1] = (y / 60) % 2 ? 200 : 60, p[2] = 220, p[3] = 255;
    }
  checks->Touch();
  auto* background = GameObject::Create("Background")->AddComponent<SpriteRenderer>();
  background->sprite = Sprite::FromImage(checks, "checks", 100);
  background->transform()->SetLocalScale({0.5f, 0.5f, 1});

  auto mud = std::make_shared<Image>(320, 240);  // drawn smaller, as on a phone
  for (int y = 0; y < mud->height(); ++y)
    for (int x = 0; x < mud->width(); ++x) {
      uint8_t* p = mud->PixelAt(x, y);
      p[0] = 110, p[1] = 70, p[2] = 30, p[3] = 255;
    }
  mud->Touch();
  auto* mask = GameObject::Create("Mud")->AddComponent<ScratchMask>();
  mask->SetPicture(mud, 100);
  mask->sortingOrder = 1;
  mask->mode = ScratchMode::Erase;
  mask->brushRadius = 20;

  struct Case {
    const char* what;
    Vector3 position;
    float angle;
    Vector3 scale;
  };
  const Case cases[] = {
      {"own size", {0, 0, 0}, 0, {1, 1, 1}},
      {"between pixels", {0.005f, 0.425f, 0}, 0, {1, 1, 1}},
      {"shrunk", {0.13f, -0.27f, 0}, 0, {0.55f, 0.55f, 1}},
      {"enlarged", {-0.07f, 0.031f, 0}, 0, {1.3f, 1.3f, 1}},
      {"a little smaller", {0.045f, 0.0f, 0}, 0, {0.81f, 0.81f, 1}},
      {"squeezed", {0, 0.3f, 0}, 0, {0.7f, 0.45f, 1}},
      {"turned", {0.05f, -0.1f, 0}, 30, {0.6f, 0.6f, 1}},
      {"mirrored", {0.013f, 0.2f, 0}, 0, {-0.6f, 0.6f, 1}},
      {"upside down", {0, 0, 0}, 180, {0.5f, 0.5f, 1}},
  };
  auto isMud = [](const Rgb& c) { return std::abs(c.r - 110) + std::abs(c.g - 70) + std::abs(c.b - 30) < 60; };
  for (const Case& c : cases) {
    mask->transform()->SetPosition(c.position);
    mask->transform()->SetLocalEulerAngles({0, 0, c.angle});
    mask->transform()->SetLocalScale(c.scale);
    mask->Fill();
    // Two strokes in the mask's own space: a diagonal and a wave, as a sponge leaves them.
    auto stroke = [&](auto at) {
      for (int i = 0; i <= 40; ++i) mask->Scratch(mask->transform()->TransformPoint(at(i / 40.0f)).xy());
      mask->EndStroke();
    };
    stroke([](float t) { return Vector3{-1.4f + 2.8f * t, -1.0f + 2.0f * t, 0}; });
    stroke([](float t) { return Vector3{-1.4f + 2.8f * t, 0.5f - 0.4f * std::sin(t * 12), 0}; });
    ASSERT_GT(mask->progress(), 0.3f) << c.what;
    ASSERT_LT(mask->progress(), 0.8f) << c.what;

    const Image ours = FrameAndRead();
    const Image window = DrawnLikeTheWindow(RenderSystem::Get().BuildFrame(), RenderSystem::Get().CurrentView());
    ASSERT_EQ(window.width(), ours.width()) << c.what;
    int mudPixels = 0, differ = 0, seam = 0;
    for (int y = 2; y < ours.height() - 2; ++y)
      for (int x = 2; x < ours.width() - 2; ++x) {
        const Rgb p = At(ours, x, y), q = At(window, x, y);
        const bool a = isMud(p);
        mudPixels += a;
        // Only where the rasteriser's picture is the same all around: the rims of strokes and
        // edges may fall either way (the rasteriser filters, SDL may not).
        bool inside = true, flat = true;
        for (int dy = -2; dy <= 2 && inside; ++dy)
          for (int dx = -2; dx <= 2 && inside; ++dx) {
            const Rgb n = At(ours, x + dx, y + dy);
            inside = isMud(n) == a;
            flat = flat && n == p;
          }
        if (!inside) continue;
        if (isMud(q) != a) ++differ;
        // Off the mask both draw the same checks; a seam across the background shows here.
        if (!a && flat && std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30) ++seam;
      }
    EXPECT_GT(mudPixels, 2000) << c.what;
    EXPECT_LT(differ, 20) << c.what << ": " << differ << " pixels are mud in one drawing only";
    EXPECT_LT(seam, 20) << c.what << ": the background differs at " << seam << " pixels";
  }
}
