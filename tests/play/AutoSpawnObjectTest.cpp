// The spawner: copies at a fixed point under a fixed parent at a fixed rate, each living a
// fixed time; at most one per frame with the backlog kept; the count survives off and on.
#include <gtest/gtest.h>

#include "platform/prefab/Prefab.h"
#include "platform/scene/GameObject.h"
#include "play/AutoSpawnObject.h"
#include "play/PlayFixture.h"

using engine::GameObject;
using lumora::AutoSpawnObject;
using play_test::ExpectNear;

namespace {

class AutoSpawnObjectTest : public play_test::PlayTest {
 protected:
  AutoSpawnObjectTest() {
    parent_ = GameObject::Create("Fx");
    parent_->transform().SetPosition({10, 0, 0});
    GameObject* tool = GameObject::Create("Razor");
    GameObject* tip = GameObject::Create("Tip", &tool->transform());
    tip->transform().SetLocalPosition({0, -1, 0});
    tool->transform().SetPosition({2, 3, 0});
    spawner_ = tool->AddComponent<AutoSpawnObject>();
    spawner_->spawnObj = engine::Prefab::Parse(R"({"name": "Hair"})", "hair");
    spawner_->spawnParent = &parent_->transform();
    spawner_->spawnPos = &tip->transform();
  }
  int Copies() const { return parent_->transform().childCount(); }

  GameObject* parent_ = nullptr;
  AutoSpawnObject* spawner_ = nullptr;
};

TEST_F(AutoSpawnObjectTest, SpawnsAtThePointUnderTheParentAndEachCopyLivesItsTime) {
  spawner_->spawnTime = 0.25f;
  spawner_->liveTime = 0.5f;
  spawner_->startSpawn();
  Frames(14);  // 0.233 s
  EXPECT_EQ(Copies(), 0);
  Frames(2);
  ASSERT_EQ(Copies(), 1);
  ExpectNear(parent_->transform().GetChild(0)->position(), {2, 2, 0});
  spawner_->stopSpawn();
  Seconds(0.4);
  EXPECT_EQ(Copies(), 1);
  Seconds(0.2);
  EXPECT_EQ(Copies(), 0);  // gone after its half second
}

TEST_F(AutoSpawnObjectTest, FasterThanTheFrameRateSpawnsOncePerFrameAndTheBacklogGrows) {
  spawner_->spawnTime = 0.01f;  // faster than a 60 Hz frame
  spawner_->liveTime = 10;
  spawner_->isSpawning = true;
  Frames(60);
  EXPECT_EQ(Copies(), 60);
  EXPECT_NEAR(spawner_->currentTime, 1.0f - 60 * 0.01f, 1e-3f);
}

TEST_F(AutoSpawnObjectTest, SwitchingOffKeepsTheTimeAlreadyCounted) {
  spawner_->spawnTime = 0.5f;
  spawner_->isSpawning = true;
  Frames(18);  // 0.3 s counted
  spawner_->isSpawning = false;
  Frames(60);
  EXPECT_NEAR(spawner_->currentTime, 0.3f, 1e-3f);
  EXPECT_EQ(Copies(), 0);
  spawner_->isSpawning = true;
  Frames(10);  // 0.467 s
  EXPECT_EQ(Copies(), 0);
  Frames(3);  // past 0.5 s: the first copy comes 0.2 s after switching on again
  EXPECT_EQ(Copies(), 1);
}

TEST_F(AutoSpawnObjectTest, WithoutATemplateItWarnsOnceAndSpawnsNothing) {
  spawner_->spawnObj = nullptr;
  spawner_->spawnTime = 0.01f;
  spawner_->isSpawning = true;
  Frames(5);
  EXPECT_EQ(Copies(), 0);
  EXPECT_EQ(log_.Count(engine::LogLevel::Warning, "spawnObj"), 1u);
}

}  // namespace
