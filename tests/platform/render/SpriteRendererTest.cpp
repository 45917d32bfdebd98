/*
 * Checks where a sprite's quad lands in the world, what it adds to a draw list, and what is logged
 * when its picture cannot be loaded. The geometry tests give the fixture's renderer a blank
 * picture of known size, change its transform or flips, and compare the corners with values worked
 * out by hand. The loading test swaps the fixture's engine for one over its own assets folder and
 * so needs a renderer of its own.
 */
#include "platform/render/SpriteRenderer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// The size in units is pixels divided by ppu, and the pivot is a fraction of that size counted
// from the bottom-left corner.
std::shared_ptr<Sprite> Picture(int w, int h, float ppu, Vector2 pivot) {
  return Sprite::FromImage(std::make_shared<Image>(w, h), "test", ppu, pivot);
}

void ExpectNear(Vector2 got, Vector2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
}

}  // namespace

class SpriteRendererTest : public testing_support::EngineTest {
 protected:
  // The base class is constructed before this initializer runs, so the engine is there when the
  // object is created.
  SpriteRenderer* sr_ = GameObject::Create("Face")->AddComponent<SpriteRenderer>();
};

TEST_F(SpriteRendererTest, ThePictureSitsOnItsPivotAndFollowsTheTransform) {
  sr_->sprite = Picture(200, 100, 100, {0, 0});  // 2 x 1 units, pivot at the bottom-left
  sr_->transform()->SetPosition({1, 1, 0});
  Vector2 c[4];
  ASSERT_TRUE(sr_->WorldCorners(c));
  // Corners run from the picture's bottom-left through bottom-right and top-right to top-left.
  ExpectNear(c[0], {1, 1});
  ExpectNear(c[2], {3, 2});

  sr_->transform()->SetLocalScale({2, 3, 1});
  sr_->transform()->SetLocalEulerAngles({0, 0, 90});
  ASSERT_TRUE(sr_->WorldCorners(c));
  // Scale comes before rotation: the corner (2, 0) grows to (4, 0), turns to (0, 4) and moves by
  // (1, 1) to (1, 5).
  ExpectNear(c[1], {1, 5});   // the picture's right edge now points up, 4 units long
  ExpectNear(c[3], {-2, 1});  // its top edge points left, 3 units
  const Bounds2D b = sr_->bounds();
  ExpectNear(b.min, {-2, 1});
  ExpectNear(b.max, {1, 5});
}

TEST_F(SpriteRendererTest, FlipsMirrorAboutThePivot) {
  sr_->sprite = Picture(100, 100, 100, {0.25f, 0.5f});
  sr_->flipX = true;
  Vector2 c[4];
  ASSERT_TRUE(sr_->WorldCorners(c));
  // Corners keep their identity when flipped: c[0] is still the picture's left one, mirrored from
  // -0.25 to 0.25, and the right one goes from 0.75 to -0.75.
  ExpectNear(c[0], {0.25f, -0.5f});  // the left edge went to the right of the pivot
  ExpectNear(c[1], {-0.75f, -0.5f});
  sr_->flipX = false;
  sr_->flipY = true;
  ASSERT_TRUE(sr_->WorldCorners(c));
  ExpectNear(c[0], {-0.25f, 0.5f});
}

TEST_F(SpriteRendererTest, DrawsOneTintedQuadInItsSortingPlaceOrNothing) {
  DrawList list;
  sr_->Draw(list);
  EXPECT_TRUE(list.commands().empty());  // no sprite
  EXPECT_EQ(sr_->bounds().size(), (Vector2{0, 0}));

  sr_->sprite = Picture(10, 10, 100, {0.5f, 0.5f});
  sr_->color = {1, 0, 0, 0.5f};
  sr_->sortingLayer = 2;
  sr_->sortingOrder = -3;
  sr_->Draw(list);
  ASSERT_EQ(list.commands().size(), 1u);
  const DrawCommand& c = list.commands()[0];
  EXPECT_EQ(c.texture, sr_->sprite->image());
  EXPECT_EQ(c.vertices[0].color, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(c.sortingLayer, 2);
  EXPECT_EQ(c.sortingOrder, -3);

  // Draw adds to the list, so the earlier quad has to go before the next check.
  list.Clear();
  sr_->color.a = 0;  // fully transparent: nothing to draw
  sr_->Draw(list);
  EXPECT_TRUE(list.commands().empty());
}

TEST_F(SpriteRendererTest, MissingAndBrokenPicturesAreNamedInOneWarning) {
  // A fresh engine over an assets folder of our own, with one PNG that is not a PNG.
  testing_support::TempDir assets;
  std::filesystem::create_directories(assets.path() / "images");
  // The temporary stream closes at the end of this statement, so the bytes are written before the
  // new engine looks for them.
  std::ofstream(assets.path() / "images" / "broken.png") << "not a picture";
  // The old engine goes before the new one is made. sr_ was created in the old one, so from here
  // on the test uses a renderer made in the new engine.
  engine_.reset();
  EngineConfig config;
  config.assetsDir = assets.path();
  config.dataDir = data_.path();
  engine_ = std::make_unique<Engine>(config);
  auto* sr = GameObject::Create("Holder")->AddComponent<SpriteRenderer>();

  EXPECT_FALSE(sr->SetSprite("images/nowhere"));
  EXPECT_EQ(sr->sprite, nullptr);
  EXPECT_EQ(log_.Count(LogLevel::Warning, "picture 'images/nowhere' on 'Holder' not found"), 1u);

  EXPECT_FALSE(sr->SetSprite("images/broken"));
  ASSERT_EQ(log_.Count(LogLevel::Warning, "picture 'images/broken' on 'Holder' cannot be read"), 1u);
  bool namesFile = false;
  // The file name may stand in an entry other than the warning counted above, so the whole log is
  // searched.
  for (const auto& e : log_.Entries())
    if (e.text.find("broken.png") != std::string::npos) namesFile = true;
  EXPECT_TRUE(namesFile) << "the decoder's message names the file";
}
