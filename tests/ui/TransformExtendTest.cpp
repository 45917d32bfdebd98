// Transform helpers, the shape layout, the jump formula and the one-call tween effects.
#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/ObjectPool.h"
#include "platform/tween/Tweens.h"
#include "support/EngineFixture.h"
#include "ui/JumpDataExtend.h"
#include "ui/ShapeTransform.h"
#include "ui/TransformExtend.h"
#include "ui/VectorExtend.h"

using namespace engine;
using lumora::JumpData;
using lumora::JumpData3D;
using lumora::JumpDataExtend;
using lumora::ShapeTransform;
using lumora::TransformExtend;
using lumora::VectorExtend;

namespace {

class TransformExtendTest : public testing_support::EngineTest {
 protected:
  // The base fixture is constructed before these initialisers run, so Create already has an engine
  // to work with. The order of the two fields matters as well, since tr is taken from obj.
  GameObject* obj = GameObject::Create("obj");
  Transform* tr = &obj->transform();
};

// --- Accessors ---

TEST_F(TransformExtendTest, LocalRotationAboveHalfATurnReadsNegative) {
  // 270 is more than 180, so the local getters give 270 - 360 = -90.
  TransformExtend::SetLocalRotation(tr, 0, 0, 270);
  EXPECT_NEAR(TransformExtend::GetLocalRotation(tr).z, -90, 1e-3f);
  EXPECT_NEAR(TransformExtend::GetLocalRotation2D(tr), -90, 1e-3f);
  EXPECT_NEAR(TransformExtend::GetRotation2D(tr), 270, 1e-3f);  // the world reading is left as it is
  TransformExtend::SetLocalRotation2D(tr, 90);
  EXPECT_NEAR(TransformExtend::GetLocalRotation2D(tr), 90, 1e-3f);
}

TEST_F(TransformExtendTest, WorldAndLocalSettersChangeOneAxisAndKeepTheOthers) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform().SetPosition({10, 0, 0});
  tr->SetParent(&parent->transform(), false);
  TransformExtend::SetLocalPosition(tr, 1, 2, 3);
  // Parent at x = 10 plus local x = 1 gives 11. Setting world x to 12 must then leave 12 - 10 = 2
  // as the local value, with y and z untouched.
  EXPECT_EQ(TransformExtend::GetPosX(tr), 11);
  TransformExtend::SetX(tr, 12);
  EXPECT_EQ(TransformExtend::GetLocalPosX(tr), 2);
  EXPECT_EQ(tr->localPosition(), Vector3(2, 2, 3));
  TransformExtend::AddLocalY(tr, 0.5f);
  TransformExtend::SetLocalZ(tr, -1);
  EXPECT_EQ(tr->localPosition(), Vector3(2, 2.5f, -1));
  TransformExtend::SetScale(tr, 2.0f);
  TransformExtend::SetScaleY(tr, 3);
  EXPECT_EQ(tr->localScale(), Vector3(2, 3, 2));
  // A missing transform reads as 0 and takes no writes.
  EXPECT_EQ(TransformExtend::GetPosY(nullptr), 0);
  // There is nothing to compare after these two calls; the test passes if they return without
  // touching the null pointer.
  TransformExtend::SetPosition(nullptr, {1, 1, 1});
  TransformExtend::AddLocalX(nullptr, 1);
}

TEST_F(TransformExtendTest, ChildrenListLayerAndRecycling) {
  std::vector<Transform*> kids;
  for (const char* name : {"a", "b", "c"}) kids.push_back(&GameObject::Create(name, tr)->transform());
  GameObject::Create("grandchild", kids[1]);
  // Direct children in the order they were created; the grandchild is left out. SetLayer below
  // does go deeper and reaches it.
  EXPECT_EQ(TransformExtend::GetChilds(tr), kids);

  TransformExtend::SetLayer(tr, 5);
  EXPECT_EQ(obj->layer(), 5);
  EXPECT_EQ(kids[1]->GetChild(0)->gameObject()->layer(), 5);

  // Recycling detaches the children and parks them in the pool instead of destroying them, which
  // is why the pointers in kids can still be used afterwards. The parent is returned so that calls
  // can be chained.
  EXPECT_EQ(TransformExtend::RecycleChild(tr), tr);
  EXPECT_EQ(tr->childCount(), 0);
  for (Transform* k : kids) EXPECT_TRUE(ObjectPool::Get().IsParked(k->gameObject()));

  GameObject::Create("d", tr);
  EXPECT_EQ(TransformExtend::ClearChild(tr), tr);
  // Read without a frame in between: the children must be off the parent when ClearChild returns.
  EXPECT_EQ(tr->childCount(), 0);
  EXPECT_EQ(TransformExtend::ClearChild(nullptr), nullptr);
}

TEST_F(TransformExtendTest, SetChildPosCopiesOnlyWhereBothListsHaveAnEntry) {
  ShapeTransform* shape = obj->AddComponent<ShapeTransform>();
  for (int i = 0; i < 5; ++i) {
    Transform* slot = &GameObject::Create("slot", tr)->transform();
    slot->SetLocalPosition({static_cast<float>(i), 1, 0});
    shape->posList.push_back(slot);
  }
  EXPECT_EQ(shape->totalPos(), 5);
  std::vector<Transform*> items;
  // Three items against five slots: the last two slots stay unused, and the copying must stop at
  // the shorter list.
  for (int i = 0; i < 3; ++i) items.push_back(&GameObject::Create("item")->transform());
  EXPECT_EQ(shape->SetChildPos(items), shape);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(items[static_cast<size_t>(i)]->localPosition(), Vector3(static_cast<float>(i), 1, 0));

  // A hole in the list is skipped; no list at all changes nothing.
  Transform* kept = &GameObject::Create("kept")->transform();
  kept->SetLocalPosition({9, 9, 9});
  // The null entry still uses up slot 0, so kept takes slot 1 and lands on (1, 1, 0) instead of
  // moving up to (0, 1, 0).
  std::vector<Transform*> holes{nullptr, kept};
  items[0]->SetLocalPosition({7, 7, 7});
  shape->SetChildPos(holes);
  EXPECT_EQ(kept->localPosition(), Vector3(1, 1, 0));
  EXPECT_EQ(shape->SetChildPos(nullptr), shape);
  EXPECT_EQ(items[0]->localPosition(), Vector3(7, 7, 7));
}

TEST(JumpDataExtend, PositionAtTimeIsVelocityTimesTPlusHalfGravityTimesTSquared) {
  // Acceleration comes first in the braces, velocity second. Here y = 10 * 0.5 + 0.5 * -20 * 0.25
  // = 2.5, and the scalar case below gives 4 * 2 + 0.5 * -10 * 4 = -12.
  const Vector3 p = JumpDataExtend::GetPositionAtTime(JumpData3D{{0, -20, 0}, {0, 10, 0}}, 0.5f);
  EXPECT_EQ(p, Vector3(0, 2.5f, 0));
  EXPECT_FLOAT_EQ(JumpDataExtend::GetPositionAtTime(JumpData{-10, 4}, 2), -12);
  EXPECT_EQ(VectorExtend::Multi(Vector3{1, 2, 3}, Vector3{4, 5, 6}), Vector3(4, 10, 18));
  EXPECT_EQ(VectorExtend::Multi(Vector3{1, 2, 3}, 2, 0, -1), Vector3(2, 0, -3));
  EXPECT_EQ(VectorExtend::Multi(Vector2{1, 2}, Vector2{3, 4}), Vector2(3, 8));
}

// --- Tween effects ---

TEST_F(TransformExtendTest, MissingTargetsLogTheirTagAndNullOrStaySilent) {
  // These three log during the call itself, so the entries can be read without running a frame and
  // stand in call order. The ones after Clear report a missing target through an invalid tween
  // instead.
  TransformExtend::DoScale(nullptr, 1, 2, 1, 0, true);
  TransformExtend::DoMoveZ(nullptr, 0, 1, 1, 0, true, [] {});
  TransformExtend::DoRotateZ(nullptr, 90, 1, 0, [] {});
  const auto entries = log_.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].level, LogLevel::Error);
  EXPECT_EQ(entries[0].text, "[TransformExtend] DoScale:  NULL");
  EXPECT_EQ(entries[1].text, "[TransformExtend] DoMoveZ:  NULL");
  EXPECT_EQ(entries[2].text, "[TransformExtend] DoRotateZ:  NULL");
  log_.Clear();
  EXPECT_FALSE(TransformExtend::DoRotate(nullptr, 1, 1, {}, true).valid());
  EXPECT_FALSE(TransformExtend::DoJump(nullptr, 1, 2, 1, {}, true).valid());
  EXPECT_FALSE(TransformExtend::DoShakeScreen(nullptr, 1, 1, 0, {}).valid());
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(TransformExtendTest, DoScaleReversingKillsRunningTweensWaitsThenGoesBackToScaleFrom) {
  // A tween on another property, caught 6 frames into its 60. It has to be killed by DoScale, and
  // x must still hold the value read here at the end.
  Tween move = Tweens::LocalMoveX(tr, 5, 1);
  Frames(6);
  const float x = tr->localPosition().x;
  // Cleared first so that the flag can only come from DoScale, which has to touch the transform at
  // once and not when the delay is over.
  tr->hasChanged = false;
  TransformExtend::DoScale(tr, 1, 2, 1, 0.5f, true);
  EXPECT_TRUE(tr->hasChanged);
  EXPECT_FALSE(move.IsActive());
  Frames(30);  // the delay
  EXPECT_EQ(tr->localScale().x, 1);
  // At 60 frames a second the duration of 1 s is split 35 to 65: 21 frames to reach 2, then 39 to
  // return to 1.
  Frames(21);  // 0.35 s in cubic up
  EXPECT_NEAR(tr->localScale().x, 2, 1e-3f);
  Frames(39);  // 0.65 s back
  EXPECT_EQ(tr->localScale(), Vector3(1, 1, 1));
  EXPECT_EQ(tr->localPosition().x, x);
}

TEST_F(TransformExtendTest, DoScaleWithoutReversingLeavesOtherTweensAndIgnoresTheDelay) {
  Tween move = Tweens::LocalMoveX(tr, 5, 1);
  // With the 10 s delay honoured the scale would still be 1 after 21 frames. Reaching 3 in 0.35 s
  // shows that the delay plays no part without reversing.
  TransformExtend::DoScale(tr, 1, 3, 1, 10, false);
  Frames(21);
  EXPECT_TRUE(move.IsActive());
  EXPECT_NEAR(tr->localScale().x, 3, 1e-3f);
}

TEST_F(TransformExtendTest, DoMoveZThereAndBackThenDone) {
  int done = 0;
  tr->SetLocalPosition({0, 0, 0});
  TransformExtend::DoMoveZ(tr, -1, 2, 1, 0.25f, true, [&] { ++done; });
  Frames(15 + 42);  // delay, then 0.7 s in cubic
  EXPECT_NEAR(tr->localPosition().z, 2, 1e-3f);
  EXPECT_EQ(done, 0);
  // The remaining 0.3 s of the duration lead back to -1, the value passed as the start and not the
  // 0 the object stood at. The callback waits for this return leg.
  Frames(18);
  EXPECT_EQ(tr->localPosition().z, -1);
  EXPECT_EQ(done, 1);

  // Without reversing, the start value of 100 is ignored and the move begins at the current z of
  // -1. Half way, out cubic has covered 1 - 0.5^3 = 0.875 of the distance of 4, so z is 2.5.
  TransformExtend::DoMoveZ(tr, 100, 3, 1, 0, false, [&] { ++done; });
  Frames(30);
  EXPECT_NEAR(tr->localPosition().z, -1 + 4 * 0.875f, 1e-3f);  // out cubic at half way
  Frames(30);
  EXPECT_EQ(tr->localPosition().z, 3);
  EXPECT_EQ(done, 2);
}

TEST_F(TransformExtendTest, DoRotateZTurnsTheShortWayToTheAngle) {
  int done = 0;
  TransformExtend::SetRotation(tr, 0, 0, 350);
  // From 350 to 20 is a turn of +30, so half way is 365, read as 5. The long way round, -330,
  // would pass 185 at that point. The turn takes 0.7 of the duration given.
  TransformExtend::DoRotateZ(tr, 20, 1, 0.5f, [&] { ++done; });
  Frames(30 + 21);  // delay, then half of 0.7 s
  const float mid = TransformExtend::GetRotation2D(tr);
  EXPECT_NEAR(mid, 5, 1e-2f);  // in-out cubic is half way at half time: through 0, not 180
  Frames(21);
  EXPECT_NEAR(TransformExtend::GetRotation2D(tr), 20, 1e-3f);
  EXPECT_EQ(done, 1);
}

TEST_F(TransformExtendTest, DoRotateTurnsIncrementallyPast360AndCallsBackAfterTheLastTurn) {
  int done = 0;
  tr->SetLocalPosition({0, 3, 0});
  TransformExtend::SetLocalRotation2D(tr, 45);
  TransformExtend::DoRotate(
      tr, 1, 2, [&] { ++done; }, true);
  // Passing true puts local y and the angle back to 0 within the call, before any frame has run.
  EXPECT_EQ(tr->localPosition().y, 0);
  EXPECT_EQ(TransformExtend::GetLocalRotation2D(tr), 0);
  // One turn takes 1 s and goes towards negative angles, so a quarter of it reads -90. After 90
  // frames in all the angle is -540, which reads as 180.
  Frames(15);
  EXPECT_NEAR(TransformExtend::GetLocalRotation2D(tr), -90, 0.05f);
  Frames(75);  // 1.5 turns: each turn continues from the last
  EXPECT_NEAR(TransformExtend::GetLocalRotation2D(tr), 180, 0.05f);
  EXPECT_EQ(done, 0);
  Frames(30);
  EXPECT_NEAR(TransformExtend::GetLocalRotation2D(tr), 0, 0.05f);
  EXPECT_EQ(done, 1);

  // A count of -1 repeats without end. Ten seconds hold 20 turns of 0.5 s, yet the callback must
  // not run, so done keeps the 1 from before.
  Tween forever = TransformExtend::DoRotate(
      tr, 0.5f, -1, [&] { ++done; }, false);
  Seconds(10);
  EXPECT_TRUE(forever.IsActive());
  EXPECT_EQ(done, 1);
}

TEST_F(TransformExtendTest, DoJumpGoesUpAndBackWithTheDefaultEase) {
  int done = 0;
  TransformExtend::DoJump(
      tr, 0.5f, 2, 2, [&] { ++done; }, false);
  Frames(15);
  // Out quad has covered 1 - 0.5^2 = 0.75 of the height after half of the 0.5 s rise. The way down
  // takes another 0.5 s, and the callback comes after it.
  EXPECT_NEAR(tr->localPosition().y, 2 * 0.75f, 1e-3f);  // out quad at half way
  Frames(15);
  EXPECT_NEAR(tr->localPosition().y, 2, 1e-4f);
  Frames(30);
  EXPECT_EQ(tr->localPosition().y, 0);
  EXPECT_EQ(done, 1);
}

TEST_F(TransformExtendTest, DoShakeScreenShakesAroundAndReturnsWithoutStoppingOtherTweens) {
  int done = 0;
  tr->SetLocalPosition({1, 1, -10});
  // Lasts 2 s, well beyond the 45 frames run below, so it can be inactive at the end only if the
  // shake stopped it.
  Tween scale = Tweens::Scale(tr, 2.0f, 2);
  TransformExtend::DoShakeScreen(tr, 0.5f, 0.3f, 0.25f, [&] { ++done; });
  // The delay of 0.25 s is 15 frames, so frame 14 is still inside it. Frame 25 is about 10 frames
  // into the shake, and frame 45 is its end, 15 + 30.
  Frames(14);
  EXPECT_EQ(tr->localPosition(), Vector3(1, 1, -10));  // still waiting
  Frames(11);
  EXPECT_NE(tr->localPosition(), Vector3(1, 1, -10));
  // The offset may not exceed the strength of 0.3; the factor leaves room for float rounding.
  EXPECT_LE(Vector3::Distance(tr->localPosition(), {1, 1, -10}), 0.3f * 1.0001f);
  Frames(20);
  EXPECT_EQ(tr->localPosition(), Vector3(1, 1, -10));
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(scale.IsActive());
}

}  // namespace
