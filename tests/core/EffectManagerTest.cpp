/*
 * Calls the static SpawnEfxWin in three states: with no manager, with two managers, and after the
 * newer one is destroyed. Both effect objects start inactive, so their active flags alone show
 * which manager answered.
 */
#include <gtest/gtest.h>

#include "core/EffectManager.h"
#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

using namespace lumora;
using engine::GameObject;
using engine::LogLevel;

using EffectManagerTest = testing_support::EngineTest;

TEST_F(EffectManagerTest, SpawnEfxWinShowsTheLastRegisteredManagersEffect) {
  EffectManager::SpawnEfxWin();
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "[EffectManager] SpawnEfxWin: no EffectManager"));

  GameObject* oldFx = GameObject::Create("oldFx");
  GameObject* newFx = GameObject::Create("newFx");
  oldFx->SetActive(false);
  newFx->SetActive(false);
  GameObject::Create("old")->AddComponent<EffectManager>()->efxWin = oldFx;
  auto* latest = GameObject::Create("new")->AddComponent<EffectManager>();
  latest->efxWin = newFx;
  EffectManager::SpawnEfxWin();
  EXPECT_TRUE(newFx->activeSelf());
  EXPECT_FALSE(oldFx->activeSelf());

  GameObject::Destroy(latest->gameObject());
  Frames(1);
  // The first call of the test already logged this warning; without clearing, the last check would
  // pass on that old entry.
  log_.Clear();
  EffectManager::SpawnEfxWin();
  EXPECT_FALSE(oldFx->activeSelf()) << "a destroyed manager leaves the slot empty, not the older one";
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "no EffectManager"));
}
