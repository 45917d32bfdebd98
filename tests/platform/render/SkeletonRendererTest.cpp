#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/render/Image.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SkeletonRenderer.h"
#include "platform/render/SlotFollower.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonData.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// A body (a red rectangle with a black outline), a face picture that exists, a hat picture
// that does not, and a see-through slot.
constexpr const char* kDoll = R"({
  "bones": [{"name": "root"}, {"name": "head", "parent": "root", "y": 2}],
  "slots": [
    {"name": "body", "bone": "root", "attachment": "body"},
    {"name": "face", "bone": "head", "attachment": "face"},
    {"name": "hat", "bone": "head", "attachment": "hat"},
    {"name": "ghost", "bone": "root", "attachment": "ghost", "color": "#ffffff00"}
  ],
  "skins": {"default": {
    "body": {"body": {"type": "rect", "width": 2, "height": 1, "fill": "#ff0000",
                      "outline": {"color": "#000000", "width": 0.1}}},
    "face": {"face": {"type": "picture", "image": "face", "width": 1, "height": 1}},
    "hat": {"hat": {"type": "picture", "image": "hat", "width": 1, "height": 0.5, "y": 0.8}},
    "ghost": {"ghost": {"type": "ellipse", "width": 1, "height": 1, "fill": "#00ff00"}}
  }},
  "animations": {}
})";

}  // namespace

class SkeletonRendererTest : public testing_support::EngineTest {
 protected:
  SkeletonRendererTest() {
    // An assets folder of our own with the face picture only.
    std::filesystem::create_directories(assets_.path() / "images");
    Image face(4, 4);
    face.SavePng(assets_.path() / "images" / "face.png");
    engine_.reset();
    EngineConfig config;
    config.assetsDir = assets_.path();
    config.dataDir = data_.path();
    engine_ = std::make_unique<Engine>(config);

    auto* go = GameObject::Create("Doll");
    go->transform().SetPosition({10, 0, 0});
    skeleton_ = go->AddComponent<SkeletonAnimation>();
    std::string error;
    skeleton_->SetSkeletonDataAsset(SkeletonData::Parse(kDoll, "doll.json", error));
    EXPECT_TRUE(error.empty()) << error;
    renderer_ = go->AddComponent<SkeletonRenderer>();
    renderer_->sortingOrder = 4;
  }
  testing_support::TempDir assets_;
  SkeletonAnimation* skeleton_ = nullptr;
  SkeletonRenderer* renderer_ = nullptr;
};

TEST_F(SkeletonRendererTest, DrawsEachVisibleSlotInDrawOrderWithTheRenderersSorting) {
  Frames(1);
  DrawList list;
  renderer_->Draw(list);
  // body fill, body outline, face, hat (in place of its missing picture, the face); the
  // transparent ghost is left out.
  ASSERT_EQ(list.commands().size(), 4u);
  const auto& c = list.commands();
  EXPECT_EQ(c[0].texture, nullptr);
  EXPECT_EQ(c[0].vertices[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(c[1].vertices[0].color, (Color{0, 0, 0, 1}));
  ASSERT_NE(c[2].texture, nullptr);
  EXPECT_EQ(c[2].texture->width(), 4);
  EXPECT_EQ(c[3].texture, c[2].texture);
  for (const auto& cmd : c) {
    EXPECT_EQ(cmd.sortingOrder, 4);
    EXPECT_FALSE(cmd.screenSpace);
  }
  // The pose is in the world: the object stands at x = 10.
  float minX = 1e9f;
  for (const auto& v : c[0].vertices) minX = std::min(minX, v.position.x);
  EXPECT_NEAR(minX, 9, 1e-4f);
}

TEST_F(SkeletonRendererTest, AMissingPictureIsNamedOnceAndReplacedByTheFirstThatLoads) {
  Frames(1);
  DrawList list;
  renderer_->Draw(list);
  renderer_->Draw(list);
  EXPECT_EQ(log_.Count(LogLevel::Warning, "picture 'images/hat'"), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "showing 'face' instead"));
}

TEST_F(SkeletonRendererTest, NothingIsDrawnWithoutAnActiveSkeleton) {
  DrawList list;
  skeleton_->SetEnabled(false);
  renderer_->Draw(list);
  EXPECT_TRUE(list.commands().empty());
  skeleton_->SetEnabled(true);
  skeleton_->SetSkeletonDataAsset(nullptr);
  renderer_->Draw(list);
  EXPECT_TRUE(list.commands().empty());
}

// Fault: a level's foundation was drawn over the whole character (brows, eyes and mouth
// included) and stayed put while the head moved. An object with a SlotFollower is drawn inside
// the skeleton, right after its slot, and moves with that slot's bone.
TEST_F(SkeletonRendererTest, AFollowerIsDrawnRightAfterItsSlotAndMovesWithItsBone) {
  std::string json = kDoll;
  json.replace(json.find(R"("animations": {})"), 17,
               R"("animations": {"lift": {"duration": 1, "bones": {"head": {"translate": [{"time": 0, "y": 1}]}}}})");
  std::string error;
  skeleton_->SetSkeletonDataAsset(SkeletonData::Parse(json, "doll.json", error));
  ASSERT_TRUE(error.empty()) << error;

  GameObject* paint = GameObject::Create("Paint");
  paint->transform().SetPosition({10, 2.5f, 0});  // on the head, which stands at y = 2
  auto* sprite = paint->AddComponent<SpriteRenderer>();
  sprite->sprite = Sprite::FromImage(std::make_shared<Image>(2, 2), "paint");
  sprite->sortingOrder = 50;  // would be on top of everything on its own
  auto* follower = paint->AddComponent<SlotFollower>();
  follower->skeleton = skeleton_;
  follower->slot = "face";
  Frames(2);

  const auto order = [&] {
    std::vector<std::string> out;
    for (const DrawCommand& c : RenderSystem::Get().BuildFrame().commands()) {
      const std::string kind = c.texture == sprite->sprite->image() ? "paint" : c.texture ? "picture" : "shape";
      out.push_back(kind + std::to_string(c.sortingOrder));
    }
    return out;
  };
  // body fill, body outline, face, the paint, the hat: all in the skeleton's sorting order
  EXPECT_EQ(order(), (std::vector<std::string>{"shape4", "shape4", "picture4", "paint4", "picture4"}));

  skeleton_->AnimationState()->SetAnimation(0, "lift", true);
  Frames(2);
  EXPECT_NEAR(paint->transform().position().y, 3.5f, 1e-4f) << "lifted with the head";
  EXPECT_NEAR(paint->transform().position().x, 10, 1e-4f);

  follower->SetEnabled(false);
  EXPECT_EQ(order().back(), "paint50") << "without the follower it draws on its own again";
}

// Fault to catch: a follower that keeps its last placement while its bone stands still must
// still notice what moves around it: the character's parent, its own parent, a new parent, or
// another hand that put the object elsewhere. After each, a frame puts it back on the head.
TEST_F(SkeletonRendererTest, AFollowerOfAStillBoneStaysOnItWhateverMovesAroundIt) {
  GameObject* stage = GameObject::Create("Stage");
  skeleton_->transform()->SetParent(&stage->transform());
  GameObject* zones = GameObject::Create("Zones");
  GameObject* other = GameObject::Create("Other");
  other->transform().SetPosition({0, -7, 0});
  GameObject* paint = GameObject::Create("Paint", &zones->transform());
  paint->transform().SetPosition({10, 2.5f, 0});  // on the head, which stands at y = 2
  auto* follower = paint->AddComponent<SlotFollower>();
  follower->skeleton = skeleton_;
  follower->slot = "face";
  Frames(2);
  ASSERT_NEAR(paint->transform().position().y, 2.5f, 1e-4f);

  struct Move {
    const char* what;
    std::function<void()> move;
    Vector3 expected;  // where the paint stands after the next frame
  };
  const std::vector<Move> moves = {
      {"the character's parent moved", [&] { stage->transform().SetPosition({3, 1, 0}); }, {13, 3.5f, 0}},
      {"the character turned a half turn", [&] { stage->transform().SetEulerAngles({0, 0, 180}); }, {-7, -1.5f, 0}},
      {"the follower's parent moved", [&] { zones->transform().SetPosition({5, 5, 0}); }, {-7, -1.5f, 0}},
      {"the follower was put elsewhere", [&] { paint->transform().SetPosition({0, 0, 0}); }, {-7, -1.5f, 0}},
      {"the follower changed parents", [&] { paint->transform().SetParent(&other->transform(), false); }, {-7, -1.5f, 0}},
      {"the new parent moved", [&] { other->transform().SetPosition({1, 1, 0}); }, {-7, -1.5f, 0}},
  };
  for (const Move& m : moves) {
    m.move();
    Frames(1);
    const Vector3 at = paint->transform().position();
    EXPECT_NEAR(at.x, m.expected.x, 1e-4f) << m.what;
    EXPECT_NEAR(at.y, m.expected.y, 1e-4f) << m.what;
  }
}
