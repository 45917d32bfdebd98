/*
 * Follows colliders from prefab JSON to physics queries: with the 2D physics components
 * registered, the test parses three objects, instantiates them and probes world points just inside
 * and just outside the shapes, so a dropped or misread field changes an answer.
 */
#include <gtest/gtest.h>

#include "platform/physics2d/Physics2D.h"
#include "platform/physics2d/Physics2DComponents.h"
#include "platform/prefab/Prefab.h"
#include "support/EngineFixture.h"

namespace {

using namespace engine;

class Physics2DComponentsTest : public testing_support::EngineTest {};

TEST_F(Physics2DComponentsTest, ALevelFileGivesTaggedCollidersThatPointQueriesFind) {
  RegisterPhysics2DComponents(ComponentRegistry::Get());
  std::string error;
  auto prefab = Prefab::Parse(R"({"name": "face", "children": [
      {"name": "hint", "tag": "Hint", "transform": {"position": [1, 0]},
       "components": [{"type": "BoxCollider2D", "fields": {"isTrigger": true, "size": [2, 1], "offset": [0, 0.5]}}]},
      {"name": "wall", "tag": "Wall", "transform": {"position": [-2, 0]},
       "components": [{"type": "CircleCollider2D", "fields": {"radius": 0.25}}]},
      {"name": "lip", "components": [{"type": "PolygonCollider2D", "fields": {"points": [[5, 5], [6, 5], [5, 6]]}}]}
    ]})",
                              "face.json", &error);
  ASSERT_TRUE(prefab) << error;
  prefab->Instantiate();
  // The box is centred at (1, 0) + (0, 0.5) and covers x 0 to 2, y 0 to 1. Without the offset it
  // would end at y 0.5 and miss this point.
  Collider2D* hint = Physics2D::OverlapPoint({1.9f, 0.9f});
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->CompareTag("Hint"));
  EXPECT_TRUE(hint->isTrigger);
  EXPECT_EQ(Physics2D::OverlapPoint({1.9f, -0.1f}), nullptr);
  ASSERT_NE(Physics2D::OverlapPoint({-2.2f, 0}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({-2.2f, 0})->tag(), "Wall");
  // The triangle's long side is x + y = 11: a sum of 10.4 is inside, 11.6 is outside.
  EXPECT_NE(Physics2D::OverlapPoint({5.2f, 5.2f}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({5.8f, 5.8f}), nullptr);
}

}  // namespace
