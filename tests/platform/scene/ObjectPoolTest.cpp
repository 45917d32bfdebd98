// Spawning and recycling through the object pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/ObjectPool.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Remembers its parent at the moment it is disabled, which tells whether the pool disables an
// object before or after moving it.
class Counter : public Component {
 public:
  int enables = 0, disables = 0;
  Transform* parentAtDisable = nullptr;
  void OnEnable() override { ++enables; }
  void OnDisable() override {
    ++disables;
    parentAtDisable = transform()->parent();
  }
};

class ObjectPoolTest : public testing_support::EngineTest {
 protected:
  ObjectPool& pool() { return ObjectPool::Get(); }
  // The object's name "Star" differs from the keys used to spawn it, so a test can tell which of
  // the two the pool files it under.
  static GameObject* MakeStar() {
    GameObject* star = GameObject::Create("Star");
    star->AddComponent<Counter>();
    return star;
  }
};

}  // namespace

TEST_F(ObjectPoolTest, SpawnReusesAParkedCopyWithTheSameKeyOrMakesANewOne) {
  Transform& a = GameObject::Create("a")->transform();
  Transform& b = GameObject::Create("b")->transform();
  GameObject* star = pool().Spawn("star", MakeStar, &a);
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->transform().parent(), &a);
  EXPECT_TRUE(star->activeSelf());
  EXPECT_EQ(pool().madeCount(), 1u);

  pool().Recycle(star);
  // A recycled object is kept and not destroyed, so this pointer stays good through the later
  // spawns.
  auto* counter = star->GetComponent<Counter>();
  EXPECT_FALSE(star->activeSelf());
  EXPECT_EQ(counter->disables, 1);
  EXPECT_EQ(counter->parentAtDisable, &a) << "disabled where it stood, then moved";
  EXPECT_EQ(star->transform().parent(), &pool().Root());
  EXPECT_EQ(pool().Root().gameObject()->name(), "ObjectPool");
  EXPECT_EQ(pool().ParkedCount("star"), 1u);

  // One copy is parked under "star", but a key only finds its own copies, so the factory runs a
  // second time.
  EXPECT_EQ(pool().Spawn("moon", MakeStar, &b)->name(), "Star") << "another key makes its own";
  EXPECT_EQ(pool().madeCount(), 2u);

  GameObject* again = pool().Spawn("star", MakeStar, &b);
  EXPECT_EQ(again, star);
  EXPECT_TRUE(star->activeSelf());
  EXPECT_EQ(star->transform().parent(), &b);
  // Enabled once when it was made and once more when it was reused.
  EXPECT_EQ(counter->enables, 2);
  EXPECT_EQ(pool().reusedCount(), 1u);
  // Without a key the count covers the copies parked under every key.
  EXPECT_EQ(pool().ParkedCount(), 0u);

  EXPECT_NE(pool().Spawn("star", MakeStar, nullptr), star) << "the only copy is in use";
  EXPECT_EQ(pool().madeCount(), 3u);
}

TEST_F(ObjectPoolTest, AForeignObjectIsParkedUnderItsNameAndRecycledOnce) {
  GameObject* coin = GameObject::Create("Coin");
  auto* counter = coin->AddComponent<Counter>();
  pool().Recycle(coin);
  // A second recycle must neither park the object twice nor disable it again; otherwise two later
  // spawns could hand out the same object.
  pool().Recycle(coin);  // already parked
  pool().Recycle(nullptr);
  EXPECT_EQ(pool().ParkedCount("Coin"), 1u);
  EXPECT_EQ(counter->disables, 1);
  // No factory is needed while a parked copy exists. The next spawn finds none, so it returns null
  // and logs an error.
  EXPECT_EQ(pool().Spawn("Coin", nullptr, nullptr), coin);
  EXPECT_EQ(coin->transform().parent(), nullptr);
  EXPECT_EQ(pool().Spawn("Coin", nullptr, nullptr), nullptr);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "[ObjectPool] Spawn: nothing to reuse and nothing made for 'Coin'"));

  // An object the pool made keeps its key even under another name.
  GameObject* made = pool().Spawn("fx/star", MakeStar, nullptr);
  // It was spawned as "fx/star" but is named "Star"; the key it was made under wins.
  pool().Recycle(made);
  EXPECT_EQ(pool().ParkedCount("fx/star"), 1u);
  EXPECT_EQ(pool().ParkedCount("Star"), 0u);
}

TEST_F(ObjectPoolTest, ParkedCopiesSurviveASceneChangeAndDestroyedOnesAreSkipped) {
  GameObject* first = pool().Spawn("star", MakeStar, nullptr);
  GameObject* second = pool().Spawn("star", MakeStar, nullptr);
  pool().Recycle(first);
  pool().Recycle(second);
  // Both copies sit under the pool's root, which is persistent, so clearing the scene leaves them
  // parked.
  engine().scene().Clear();
  EXPECT_EQ(pool().ParkedCount("star"), 2u);

  GameObject::Destroy(second);  // parked last, so it would be handed out first
  // Destruction takes effect at the end of a frame, and only then does the count drop.
  Frames(1);
  EXPECT_EQ(pool().ParkedCount("star"), 1u);
  EXPECT_EQ(pool().Spawn("star", MakeStar, nullptr), first);
  // Still the two copies from the start: the destroyed one was passed over, not replaced.
  EXPECT_EQ(pool().madeCount(), 2u);

  // Losing the root loses what it held; the next Recycle makes a new root.
  pool().Recycle(first);
  GameObject::Destroy(pool().Root().gameObject());
  Frames(1);
  EXPECT_EQ(pool().ParkedCount(), 0u);
  GameObject* third = pool().Spawn("star", MakeStar, nullptr);
  pool().Recycle(third);
  EXPECT_TRUE(pool().IsParked(third));
  // The new root must be persistent as well, or the next scene change would take the parked copies
  // with it.
  EXPECT_TRUE(pool().Root().gameObject()->persistent());
}
