// The scratch mask: starting states, exact progress over opaque pixels, the kept count against
// a full recount, strokes without gaps, clipping at the edges and placement by the transform.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Sprite.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

using AlphaFn = std::function<uint8_t(int x, int y)>;

std::shared_ptr<Image> Picture(int w, int h, const AlphaFn& alpha) {
  auto image = std::make_shared<Image>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image->PixelAt(x, y);
      p[0] = static_cast<uint8_t>(x * 3);
      p[1] = static_cast<uint8_t>(y * 5);
      p[2] = 200;
      p[3] = alpha(x, y);
    }
  }
  return image;
}

uint8_t Opaque(int, int) { return 255; }

// Distance from p to the segment a..b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double cx = ax + t * dx - px, cy = ay + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

class ScratchMaskTest : public testing_support::EngineTest {
 protected:
  // A mask with its pivot (0, 0) at the origin and one pixel per world unit, so pixel (i, j)
  // has its centre at world (i + 0.5, h - j - 0.5).
  ScratchMask& Make(int w, int h, const AlphaFn& alpha = Opaque, ScratchMode mode = ScratchMode::Restore) {
    GameObject* object = GameObject::Create("pad");
    ScratchMask* mask = object->AddComponent<ScratchMask>();
    mask->mode = mode;
    mask->SetPicture(Picture(w, h, alpha), 1, {0, 0});
    return *mask;
  }
  static Vector2 Centre(const ScratchMask& m, int i, int j) {
    return {static_cast<float>(i) + 0.5f, static_cast<float>(m.height() - j) - 0.5f};
  }
  static int ShownPixels(const ScratchMask& m) {
    int n = 0;
    for (int y = 0; y < m.height(); ++y)
      for (int x = 0; x < m.width(); ++x) n += m.IsShown(x, y);
    return n;
  }
  // The drawn picture must be the picture where shown and transparent where hidden.
  static void ExpectVisibleMatchesMask(const ScratchMask& m) {
    const Image& vis = *m.visible();
    const Image& pic = *m.picture();
    for (int y = 0; y < m.height(); ++y) {
      for (int x = 0; x < m.width(); ++x) {
        const uint8_t want = m.IsShown(x, y) ? pic.PixelAt(x, y)[3] : 0;
        ASSERT_EQ(vis.PixelAt(x, y)[3], want) << "alpha at " << x << "," << y;
        ASSERT_EQ(vis.PixelAt(x, y)[0], pic.PixelAt(x, y)[0]) << "colour kept at " << x << "," << y;
      }
    }
  }
};

TEST_F(ScratchMaskTest, StartingStatesFollowTheMode) {
  // Restore mode paints the picture in, so it starts hidden; Erase mode wipes it away.
  ScratchMask& paintIn = Make(8, 6, Opaque, ScratchMode::Restore);
  EXPECT_EQ(paintIn.progress(), 0.0f);
  EXPECT_EQ(ShownPixels(paintIn), 0);
  paintIn.Scratch(Centre(paintIn, 3, 3));
  EXPECT_GT(paintIn.progress(), 0.0f);

  ScratchMask& wipeAway = Make(8, 6, Opaque, ScratchMode::Erase);
  EXPECT_EQ(wipeAway.progress(), 1.0f);
  EXPECT_EQ(ShownPixels(wipeAway), 48);
  wipeAway.Scratch(Centre(wipeAway, 3, 3));
  EXPECT_LT(wipeAway.progress(), 1.0f);
  ExpectVisibleMatchesMask(paintIn);
  ExpectVisibleMatchesMask(wipeAway);
}

TEST_F(ScratchMaskTest, FillAndClearSetTheWholePictureInEitherMode) {
  for (ScratchMode mode : {ScratchMode::Erase, ScratchMode::Restore}) {
    ScratchMask& m = Make(9, 7, [](int x, int) { return static_cast<uint8_t>(x < 3 ? 0 : 255); }, mode);
    m.brushRadius = 2;
    m.Scratch(Centre(m, 4, 3));
    m.Fill();
    EXPECT_EQ(m.progress(), 1.0f);
    EXPECT_EQ(ShownPixels(m), 63) << "transparent pixels are shown too";
    ExpectVisibleMatchesMask(m);
    m.Clear();
    EXPECT_EQ(m.progress(), 0.0f);
    EXPECT_EQ(ShownPixels(m), 0);
    ExpectVisibleMatchesMask(m);
    m.SetAllShown(true);
    EXPECT_EQ(m.progress(), 1.0f);
  }
}

TEST_F(ScratchMaskTest, ProgressCountsOnlyOpaquePixels) {
  // Columns 0-4 fully transparent, 5-9 opaque (one of them barely: alpha 1 still counts).
  ScratchMask& m = Make(10, 4, [](int x, int y) -> uint8_t {
    if (x < 5) return 0;
    return (x == 9 && y == 3) ? 1 : 255;
  });
  ASSERT_EQ(m.countedPixels(), 20);
  m.brushRadius = 1.2f;  // a plus: the pixel and its four neighbours

  m.Scratch(Centre(m, 2, 1));  // wholly on the transparent half
  m.EndStroke();
  EXPECT_EQ(ShownPixels(m), 5);
  EXPECT_EQ(m.progress(), 0.0f);

  m.Scratch(Centre(m, 5, 1));  // (4,1) is transparent, the other four count
  m.EndStroke();
  EXPECT_EQ(m.shownCount(), 4);
  EXPECT_FLOAT_EQ(m.progress(), 0.2f);

  m.brushRadius = 0.4f;
  m.Scratch(Centre(m, 9, 3));  // the alpha-1 pixel
  EXPECT_EQ(m.shownCount(), 5);
  EXPECT_FLOAT_EQ(m.progress(), 0.25f);
  EXPECT_EQ(m.progress(), m.RecountProgress());

  // Wiping the transparent half changes nothing either.
  m.mode = ScratchMode::Erase;
  m.brushRadius = 1.2f;
  m.EndStroke();
  m.Scratch(Centre(m, 2, 1));
  EXPECT_EQ(m.shownCount(), 5);
}

TEST_F(ScratchMaskTest, PictureWithoutOpaquePixelsCountsEveryPixel) {
  ScratchMask& m = Make(4, 4, [](int, int) { return uint8_t{0}; });
  EXPECT_EQ(m.countedPixels(), 16);
  m.brushRadius = 0.4f;
  m.Scratch(Centre(m, 1, 1));
  EXPECT_FLOAT_EQ(m.progress(), 1.0f / 16.0f);
  EXPECT_EQ(m.progress(), m.RecountProgress());
}

TEST_F(ScratchMaskTest, NoPictureMeansNothingToScratch) {
  GameObject* object = GameObject::Create("empty");
  ScratchMask* m = object->AddComponent<ScratchMask>();
  m->Scratch(Vector2{0, 0});
  m->Fill();
  EXPECT_EQ(m->progress(), 0.0f);
  EXPECT_EQ(m->visible(), nullptr);
  m->SetPicture(std::make_shared<Image>(0, 0));
  EXPECT_EQ(m->width(), 0);
  EXPECT_EQ(m->progress(), 0.0f);
}

// Random strokes, modes, brushes, fills and clears, some partly or wholly off the picture:
// after each the kept count must equal a full recount, and the mask must equal a brute-force
// painter that tests each pixel's distance to the stroke segment.
TEST_F(ScratchMaskTest, KeptProgressEqualsFullRecountAfterRandomStrokes) {
  std::mt19937 rng(20260115);
  std::uniform_int_distribution<int> alphaDist(0, 3);
  std::vector<uint8_t> alphas(64 * 48);
  for (uint8_t& a : alphas) a = static_cast<uint8_t>(alphaDist(rng) == 0 ? 0 : 40 * alphaDist(rng) + 1);
  ScratchMask& m = Make(64, 48, [&](int x, int y) { return alphas[static_cast<size_t>(y * 64 + x)]; });
  std::vector<uint8_t> model(64 * 48, 0);  // restore mode starts hidden

  std::uniform_real_distribution<float> coord(-12.0f, 76.0f);
  std::uniform_real_distribution<float> radius(0.3f, 9.0f);
  std::uniform_int_distribution<int> action(0, 99);
  bool hasLast = false;
  Vector2 last{};
  for (int step = 0; step < 600; ++step) {
    const int roll = action(rng);
    if (roll < 2) {
      m.Fill();
      std::fill(model.begin(), model.end(), 1);
      hasLast = false;
    } else if (roll < 4) {
      m.Clear();
      std::fill(model.begin(), model.end(), 0);
      hasLast = false;
    } else if (roll < 12) {
      m.EndStroke();
      hasLast = false;
    } else {
      if (roll < 20) m.mode = m.mode == ScratchMode::Erase ? ScratchMode::Restore : ScratchMode::Erase;
      if (roll < 30) m.brushRadius = radius(rng);
      const Vector2 world{coord(rng), coord(rng)};
      m.Scratch(world);
      const Vector2 p = m.WorldToPixel(world);
      const Vector2 a = hasLast ? last : p;
      const uint8_t target = m.mode == ScratchMode::Restore ? 1 : 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
          if (SegmentDistance(x + 0.5, y + 0.5, a.x, a.y, p.x, p.y) <= m.brushRadius)
            model[static_cast<size_t>(y * 64 + x)] = target;
      last = p;
      hasLast = true;
    }
    ASSERT_EQ(m.progress(), m.RecountProgress()) << "after step " << step;
  }
  int mismatches = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) mismatches += m.IsShown(x, y) != (model[static_cast<size_t>(y * 64 + x)] != 0);
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(m.progress(), 0.0f);
  EXPECT_LT(m.progress(), 1.0f);
  ExpectVisibleMatchesMask(m);
}

TEST_F(ScratchMaskTest, FastDragLeavesNoGaps) {
  struct Case {
    int ax, ay, bx, by;
  };
  for (const Case c : {Case{2, 20, 61, 20}, Case{3, 3, 60, 44}, Case{50, 2, 10, 45}}) {
    ScratchMask& m = Make(64, 48);
    m.brushRadius = 1.5f;
    m.Scratch(Centre(m, c.ax, c.ay));  // two frames of one stroke, far apart
    m.Scratch(Centre(m, c.bx, c.by));
    // Every pixel the line between the two points passes through is painted.
    const int steps = 200;
    for (int s = 0; s <= steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      const int x = static_cast<int>(c.ax + 0.5 + (c.bx - c.ax) * t);
      const int y = static_cast<int>(c.ay + 0.5 + (c.by - c.ay) * t);
      ASSERT_TRUE(m.IsShown(x, y)) << "gap at " << x << "," << y;
    }
  }
  // Two separate strokes leave what lies between them alone.
  ScratchMask& m = Make(64, 48);
  m.brushRadius = 1.5f;
  m.Scratch(Centre(m, 2, 20));
  m.EndStroke();
  m.Scratch(Centre(m, 61, 20));
  EXPECT_FALSE(m.IsShown(30, 20));
  EXPECT_EQ(ShownPixels(m), 18);  // two discs of nine pixels
}

TEST_F(ScratchMaskTest, StillBrushDoesNotTouchTheVisiblePicture) {
  // The zone pass scratches every frame; a tool at rest must not make the backend re-upload.
  ScratchMask& m = Make(32, 32);
  m.Scratch(Centre(m, 10, 10));
  const uint64_t version = m.visible()->version();
  m.Scratch(Centre(m, 10, 10));
  m.Scratch(Centre(m, 10, 10));
  EXPECT_EQ(m.visible()->version(), version);
  m.Scratch(Centre(m, 20, 10));
  EXPECT_GT(m.visible()->version(), version);
}

TEST_F(ScratchMaskTest, BrushAtTheEdgesIsClipped) {
  struct Case {
    const char* what;
    Vector2 pixel;  // brush centre, picture pixels
    int shown;
  };
  // Radius 3 at an exact corner covers the 8 pixels whose centres lie within 3 of it.
  const Case cases[] = {
      {"top-left corner", {0, 0}, 8},
      {"bottom-right corner", {20, 12}, 8},
      {"left edge", {0, 6}, 16},
      {"just beyond reach", {-3.01f, 6}, 0},
      {"far away", {1e9f, -1e9f}, 0},
      {"not a number", {std::nanf(""), 3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchMask& m = Make(20, 12);
    m.brushRadius = 3;
    m.Scratch(m.PixelToWorld(c.pixel));
    EXPECT_EQ(ShownPixels(m), c.shown);
    EXPECT_EQ(m.progress(), m.RecountProgress());
  }
  // A stroke that runs from far outside across the picture paints only its own band.
  ScratchMask& m = Make(20, 12);
  m.brushRadius = 0.5f;
  m.Scratch(m.PixelToWorld({-1e6f, 6.5f}));
  m.Scratch(m.PixelToWorld({1e6f, 6.5f}));
  EXPECT_EQ(ShownPixels(m), 20);
}

TEST_F(ScratchMaskTest, WorldPointsMapThroughTheTransform) {
  struct Case {
    const char* what;
    Vector3 position, euler, scale;
    float ppu;
    Vector2 pivot;
    Vector2 world;     // a world point ...
    Vector2 pixel;     // ... and where it falls on the 40 x 20 picture
  };
  const Case cases[] = {
      {"moved and scaled", {3, -2, 0}, {0, 0, 0}, {2, 0.5f, 1}, 10, {0.5f, 0.5f}, {3, -2}, {20, 10}},
      {"moved and scaled, off centre", {3, -2, 0}, {0, 0, 0}, {2, 0.5f, 1}, 10, {0.5f, 0.5f}, {5.1f, -1.775f},
       {30.5f, 5.5f}},
      {"pivot bottom-left", {1, 1, 0}, {0, 0, 0}, {1, 1, 1}, 20, {0, 0}, {1.5f, 1.25f}, {10, 15}},
      {"turned a quarter", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, 1, {0, 0}, {-2.5f, 1.5f}, {1.5f, 17.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchMask& m = Make(40, 20);
    m.SetPicture(m.picture(), c.ppu, c.pivot);
    Transform* t = m.transform();
    t->SetPosition(c.position);
    t->SetLocalEulerAngles(c.euler);
    t->SetLocalScale(c.scale);
    const Vector2 p = m.WorldToPixel(c.world);
    EXPECT_NEAR(p.x, c.pixel.x, 1e-3);
    EXPECT_NEAR(p.y, c.pixel.y, 1e-3);
    const Vector2 back = m.PixelToWorld(c.pixel);
    EXPECT_NEAR(back.x, c.world.x, 1e-3);
    EXPECT_NEAR(back.y, c.world.y, 1e-3);
  }

  // A scaled parent moves and enlarges the picture: 4 x 4 pixels, 8 x 8 world units.
  GameObject* parent = GameObject::Create("face");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetLocalScale({2, 2, 1});
  GameObject* child = GameObject::Create("zone", &parent->transform());
  child->transform().SetLocalPosition({1, 0, 0});
  ScratchMask* m = child->AddComponent<ScratchMask>();
  m->mode = ScratchMode::Restore;
  m->SetPicture(Picture(4, 4, Opaque), 1, {0.5f, 0.5f});
  m->brushRadius = 0.4f;
  m->Scratch(Vector2{12 + 2 * 1.5f, 0 - 2 * 1.5f});  // the centre of the bottom-right pixel
  EXPECT_TRUE(m->IsShown(3, 3));
  EXPECT_EQ(m->shownCount(), 1);
  Vector2 corners[4];
  m->WorldCorners(corners);
  EXPECT_NEAR(corners[0].x, 8, 1e-4);   // bottom-left
  EXPECT_NEAR(corners[0].y, -4, 1e-4);
  EXPECT_NEAR(corners[2].x, 16, 1e-4);  // top-right
  EXPECT_NEAR(corners[2].y, 4, 1e-4);
  EXPECT_TRUE(m->ContainsWorldPoint({15.9f, 3.9f}));
  EXPECT_FALSE(m->ContainsWorldPoint({16.1f, 0}));
}

TEST_F(ScratchMaskTest, DrawsTheVisiblePictureOverItsWorldRectangle) {
  ScratchMask& m = Make(40, 20);
  m.sortingLayer = 2;
  m.sortingOrder = 7;
  m.color = Color{1, 0.5f, 0.5f, 0.8f};
  DrawList list;
  m.Draw(list);
  EXPECT_TRUE(list.commands().empty()) << "nothing shown, nothing drawn";

  m.Scratch(Centre(m, 5, 5));
  m.Draw(list);
  ASSERT_EQ(list.commands().size(), 1u);
  const DrawCommand& quad = list.commands()[0];
  EXPECT_EQ(quad.texture, m.visible());
  EXPECT_FALSE(quad.screenSpace);
  EXPECT_EQ(quad.sortingLayer, 2);
  EXPECT_EQ(quad.sortingOrder, 7);
  Vector2 corners[4];
  m.WorldCorners(corners);
  ASSERT_EQ(quad.vertices.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad.vertices[static_cast<size_t>(i)].position, corners[i]);
    EXPECT_EQ(quad.vertices[static_cast<size_t>(i)].color, m.color);
  }
  // The picture's top row is drawn at the top: the top-left corner samples v = 0.
  EXPECT_EQ(quad.vertices[3].position, (Vector2{0, 20}));
  EXPECT_EQ(quad.vertices[3].uv, (Vector2{0, 0}));
}

// Pointer strokes arrive through the engine's input, seen by the main camera.
class ScratchMaskPointerTest : public ScratchMaskTest {
 protected:
  ScratchMaskPointerTest() {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    camera_ = cam->AddComponent<Camera>();
    camera_->orthographicSize = 5;
  }
  Vector2 ScreenOf(const ScratchMask& m, float px, float py) const {
    return camera_->WorldToScreenPoint(Vector3(m.PixelToWorld({px, py})));
  }
  // Down at the left of row 50, a fast move to the right, then up.
  void Drag(const ScratchMask& m) {
    Input& input = Input::Get();
    input.InjectDown(ScreenOf(m, 10.5f, 50.5f));
    Frames(1);
    input.InjectMove(ScreenOf(m, 90.5f, 50.5f));
    Frames(1);
    input.InjectUp(ScreenOf(m, 90.5f, 50.5f));
    Frames(1);
  }
  Camera* camera_ = nullptr;
};

TEST_F(ScratchMaskPointerTest, InputOffIgnoresPointerStrokes) {
  ScratchMask& m = Make(100, 100);
  m.SetPicture(m.picture(), 100, {0.5f, 0.5f});  // one world unit across, centred on the camera
  m.brushRadius = 3;
  ASSERT_FALSE(m.inputEnabled) << "the game scratches with the tool, not the finger";
  Drag(m);
  EXPECT_EQ(m.shownCount(), 0);

  m.inputEnabled = true;
  Drag(m);
  for (int x = 10; x <= 90; ++x) ASSERT_TRUE(m.IsShown(x, 50)) << "gap at " << x;
  EXPECT_FALSE(m.inStroke()) << "the stroke ends when the finger lifts";

  // A move with no finger down scratches nothing.
  const int64_t before = m.shownCount();
  Input::Get().InjectMove(ScreenOf(m, 50.5f, 10.5f));
  Frames(1);
  EXPECT_EQ(m.shownCount(), before);
}

TEST_F(ScratchMaskTest, SpriteGivesPictureScaleAndPivot) {
  ScratchMask& m = Make(4, 4);
  m.SetSprite(*Sprite::FromImage(Picture(200, 100, Opaque), "lips", 50, {0, 1}));
  EXPECT_EQ(m.width(), 200);
  Vector2 corners[4];
  m.WorldCorners(corners);
  EXPECT_EQ(corners[3], (Vector2{0, 0})) << "pivot at the top-left corner";
  EXPECT_EQ(corners[1], (Vector2{4, -2})) << "200 x 100 pixels at 50 per unit";
}

TEST_F(ScratchMaskTest, MemoryIsTheMaskAndTheVisiblePicture) {
  ScratchMask& m = Make(128, 64);
  EXPECT_GE(m.memoryBytes(), 128u * 64u * 5u);
  EXPECT_LT(m.memoryBytes(), 128u * 64u * 6u);
}

}  // namespace
