// Pooled objects with a lifetime go back to the pool after timeExist seconds of game time.
#include <gtest/gtest.h>

#include "core/SelfRecycle.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ObjectPool.h"
#include "support/EngineFixture.h"

using namespace lumora;
using engine::GameObject;
using engine::ObjectPool;

namespace {

// Built inactive, so the lifetime is set before the first OnEnable (Spawn activates it).
GameObject* MakeSpark() {
  GameObject* spark = GameObject::Create("Spark");
  spark->SetActive(false);
  spark->AddComponent<SelfRecycle>()->timeExist = 1.0f;
  return spark;
}

using SelfRecycleTest = testing_support::EngineTest;

}  // namespace

TEST_F(SelfRecycleTest, ReturnsToThePoolAfterItsLifetimeInGameTime) {
  GameObject* holder = GameObject::Create("holder");
  GameObject* spark = ObjectPool::Get().Spawn("Spark", MakeSpark, &holder->transform());
  ASSERT_NE(spark, nullptr);
  Seconds(0.5);
  clock().SetTimeScale(0);
  Seconds(3);  // game time stands still
  EXPECT_TRUE(spark->activeSelf());
  clock().SetTimeScale(1);
  Seconds(0.4);
  EXPECT_TRUE(spark->activeSelf());
  Seconds(0.15);
  EXPECT_FALSE(spark->activeSelf());
  EXPECT_TRUE(ObjectPool::Get().IsParked(spark));
  EXPECT_EQ(ObjectPool::Get().ParkedCount("Spark"), 1u);

  // Reused: the lifetime starts again on enable.
  GameObject* again = ObjectPool::Get().Spawn("Spark", MakeSpark, &holder->transform());
  EXPECT_EQ(again, spark);
  EXPECT_FLOAT_EQ(spark->GetComponent<SelfRecycle>()->currentTime, 1.0f);
  Seconds(0.9);
  EXPECT_TRUE(spark->activeSelf());
  Seconds(0.15);
  EXPECT_TRUE(ObjectPool::Get().IsParked(spark));
  EXPECT_EQ(ObjectPool::Get().madeCount(), 1u);
}
