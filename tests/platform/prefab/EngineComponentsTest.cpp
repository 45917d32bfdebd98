/*
 * Loads the sandbox scenes from the assets folder with the engine's own components registered. One
 * scene is instantiated and checked object by object; the others only have to parse, so a scene
 * that falls behind the format fails here with its file name.
 */
#include "platform/prefab/EngineComponents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/physics2d/CircleCollider2D.h"
#include "platform/prefab/Prefab.h"
#include "platform/render/SpriteRenderer.h"
#include "support/EngineFixture.h"

namespace {

using namespace engine;

class EngineComponentsTest : public testing_support::EngineTest {
 protected:
  // Has to come before any parse, because a component type the registry does not know is an error.
  EngineComponentsTest() { RegisterEngineComponents(ComponentRegistry::Get()); }
};

TEST_F(EngineComponentsTest, TheFormatTourSceneLoadsAsWritten) {
  auto tour = Prefab::Load("scenes/sandbox/prefab_tour");
  ASSERT_NE(tour, nullptr);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
  std::vector<GameObject*> roots = tour->InstantiateAll();
  ASSERT_EQ(roots.size(), 4u);
  EXPECT_EQ(roots[0]->tag(), "MainCamera");
  Transform* star = roots[1]->transform().Find("Star");
  ASSERT_NE(star, nullptr);
  EXPECT_NEAR(star->localEulerAngles().z, 45, 1e-3);
  ASSERT_NE(star->gameObject()->GetComponent<SpriteRenderer>(), nullptr);
  GameObject* spare = roots[1]->transform().Find("Spare Star")->gameObject();
  EXPECT_FALSE(spare->activeSelf());
  EXPECT_FALSE(spare->GetComponent<CircleCollider2D>()->enabled());
  AudioSource* click = roots[3]->GetComponent<AudioSource>();
  ASSERT_NE(click, nullptr);
  EXPECT_FLOAT_EQ(click->volume(), 0.6f);
  // Checked separately because a missing asset only warns and leaves the field empty; the error
  // count above would not show it.
  ASSERT_NE(click->clip(), nullptr);
  EXPECT_EQ(click->clip()->name, "Button");
}

// Every sandbox scene is in the one format and names only engine components.
TEST_F(EngineComponentsTest, EverySandboxSceneParses) {
  const auto folder = testing_support::AssetsDir() / "scenes" / "sandbox";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::string error;
    // Parsing alone already checks keys, field values and references, so no objects are built.
    EXPECT_NE(Prefab::LoadFile(entry.path(), &error), nullptr) << error;
  }
}

}  // namespace
