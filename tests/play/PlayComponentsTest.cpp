// The play objects in the prefab format: a template naming every one of them loads, and its
// copy carries the fields and references the file gives.
#include <gtest/gtest.h>

#include <string>

#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/EngineComponents.h"
#include "platform/prefab/Prefab.h"
#include "platform/scene/GameObject.h"
#include "play/AutoSpawnObject.h"
#include "play/Button2D.h"
#include "play/ContactLens.h"
#include "play/DragDrop.h"
#include "play/DrawCondition.h"
#include "play/MakeupStepInfoDraw.h"
#include "play/PlayComponents.h"
#include "play/PlayFixture.h"
#include "play/SelectItem.h"
#include "play/TextMesh.h"
#include "play/TimerGamePlay.h"
#include "play/Wall.h"

using engine::GameObject;

namespace {

// Checks that a level written as prefab text turns into live components with the values and
// references the text gives. The fixture registers the component types, a test parses the text,
// and the first test also instantiates the result and reads each component back by its path. The
// second test covers the refusal: a field name the component does not have stops the parse and is
// named in the error.
class PlayComponentsTest : public play_test::PlayTest {
 protected:
  PlayComponentsTest() {
    // Both sets are registered before any parse, because the level mixes engine types such as
    // SpriteRenderer with play types such as DragDrop.
    engine::RegisterEngineComponents(engine::ComponentRegistry::Get());
    lumora::RegisterPlayComponents(engine::ComponentRegistry::Get());
  }
};

// Reference paths start below the root, so they leave out "Level". A part after # picks a
// component on the object found: "Lens/Front#SpriteRenderer" is the sprite on Front, while
// "Zone/Hints" names the object alone. Renaming an object here means changing the paths that go
// through it and the lookups in the test.
constexpr const char* kLevel = R"({
  "name": "Level",
  "children": [
    {"name": "Tool", "transform": {"position": [1, 2]}, "components": [
      {"type": "BoxCollider2D"},
      {"type": "DragDrop", "fields": {"autoBack": false, "flyAwayType": 2, "moveDistance": 12, "isLock": true}}]},
    {"name": "Lens", "components": [
      {"type": "ContactLens", "fields": {"lenFront": "Lens/Front#SpriteRenderer", "lenBack": "Lens/Back#SpriteRenderer",
                                         "lenMain": ["Lens/Body#SpriteRenderer"], "moveDistance": 6}}],
     "children": [{"name": "Front", "components": [{"type": "SpriteRenderer"}]},
                  {"name": "Back", "components": [{"type": "SpriteRenderer"}]},
                  {"name": "Body", "components": [{"type": "SpriteRenderer"}]}]},
    {"name": "Button", "components": [{"type": "BoxCollider2D"}, {"type": "Button2D"}]},
    {"name": "Draw", "components": [{"type": "DrawCondition", "fields": {"DefaultZ": 7, "linePrefab": null}}]},
    {"name": "Zone", "components": [
      {"type": "MakeupStepInfoDraw", "fields": {"drawObject": "Zone/Shape#SpriteRenderer", "hintGroup": "Zone/Hints",
                                                "minArea": 0.3, "maxArea": 1.5, "ratio": 0.4, "hideScratch": true}}],
     "children": [{"name": "Target"}, {"name": "Shape", "components": [{"type": "SpriteRenderer"}]},
                  {"name": "Hints", "children": [{"name": "H", "components": [{"type": "SpriteRenderer"}]}]}]},
    {"name": "Wall", "tag": "Wall", "components": [{"type": "BoxCollider2D"}, {"type": "Wall", "fields": {"level": null}}]},
    {"name": "Spawner", "components": [
      {"type": "AutoSpawnObject", "fields": {"spawnParent": "", "spawnPos": "Tool", "spawnTime": 0.05, "liveTime": 0.8}}]},
    {"name": "Timer", "components": [{"type": "TimerGamePlay", "fields": {"bell": "Timer/Bell", "text": "Timer/Count#TextMesh",
                                                                           "number": 5}}],
     "children": [{"name": "Bell"},
                  {"name": "Count", "components": [{"type": "TextMesh", "fields": {"text": "5", "characterSize": 1.5}}]}]},
    {"name": "Item", "components": [{"type": "SelectItem", "fields": {"rewardVideo": "Item"}}]}
  ]})";

TEST_F(PlayComponentsTest, ALevelTemplateNamingEveryPlayObjectLoadsWithItsFields) {
  std::string error;
  auto prefab = engine::Prefab::Parse(kLevel, "level", &error);
  // Stops the test here, since the next line uses the prefab; the parser's message is printed with
  // the failure.
  ASSERT_NE(prefab, nullptr) << error;
  GameObject* level = prefab->Instantiate();
  ASSERT_NE(level, nullptr);
  // Takes the same root-relative paths as the template. The result of Find is used directly, so a
  // path given here must exist in the level.
  auto find = [&](const char* path) { return level->transform().Find(path)->gameObject(); };

  auto* tool = find("Tool")->GetComponent<lumora::DragDrop>();
  ASSERT_NE(tool, nullptr);
  // The values differ from what a fresh tool shows in the drag tests, which returns home by
  // itself, is unlocked and moves 30 units, so a field that was dropped on loading would be
  // noticed.
  EXPECT_FALSE(tool->autoBack);
  EXPECT_EQ(tool->flyAwayType, 2);
  EXPECT_FLOAT_EQ(tool->moveDistance, 12);
  EXPECT_TRUE(tool->isLock);

  auto* lens = find("Lens")->GetComponent<lumora::ContactLens>();
  ASSERT_NE(lens, nullptr);
  // The name is read through the sprite's own object, which proves that the reference leads to the
  // right child of this copy.
  EXPECT_EQ(lens->lenFront->gameObject()->name(), "Front");
  EXPECT_EQ(lens->lenBack->gameObject()->name(), "Back");
  ASSERT_EQ(lens->lenMain.size(), 1u);
  EXPECT_FLOAT_EQ(lens->moveDistance, 6);
  EXPECT_NE(find("Button")->GetComponent<lumora::Button2D>(), nullptr);
  EXPECT_FLOAT_EQ(find("Draw")->GetComponent<lumora::DrawCondition>()->DefaultZ, 7);

  auto* zone = find("Zone")->GetComponent<lumora::MakeupStepInfoDraw>();
  ASSERT_NE(zone, nullptr);
  // The bounds are set away from the 0.2 and 2 that the drawing tests rely on, so passing means
  // the file's numbers arrived.
  EXPECT_FLOAT_EQ(zone->minArea, 0.3f);
  EXPECT_FLOAT_EQ(zone->maxArea, 1.5f);
  EXPECT_FLOAT_EQ(zone->ratio, 0.4f);
  EXPECT_TRUE(zone->hideScratch);
  EXPECT_EQ(zone->hints.size(), 1u);  // collected when it woke, fields already set
  // The template gives no target field; the zone fills it in itself from its children.
  EXPECT_EQ(zone->target->gameObject()->name(), "Target");

  // The wall's level field is null in the template, so this also shows that a null reference does
  // not reject the file.
  EXPECT_NE(find("Wall")->GetComponent<lumora::Wall>(), nullptr);
  auto* spawner = find("Spawner")->GetComponent<lumora::AutoSpawnObject>();
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(spawner->spawnParent.get(), &level->transform());
  // The path "Tool" has no component part, yet the field holds a transform; its object is reached
  // from there.
  EXPECT_EQ(spawner->spawnPos->gameObject()->name(), "Tool");
  EXPECT_FLOAT_EQ(spawner->spawnTime, 0.05f);
  auto* timer = find("Timer")->GetComponent<lumora::TimerGamePlay>();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->number, 5);
  // The bell is held as an object and the text as a TextMesh component, so one entry covers both
  // kinds of reference.
  EXPECT_EQ(timer->bell->name(), "Bell");
  EXPECT_FLOAT_EQ(timer->text->characterSize, 1.5f);
  // An object may refer to itself: the path "Item" leads back to the object that carries the
  // component.
  EXPECT_EQ(find("Item")->GetComponent<lumora::SelectItem>()->rewardVideo.get(), find("Item"));
}

TEST_F(PlayComponentsTest, AMisspelledFieldRejectsTheTemplate) {
  std::string error;
  // The type is known and only the field is misspelled, so the refusal can come from nothing but
  // the field name. It happens while parsing, before any copy is made.
  auto prefab = engine::Prefab::Parse(
      R"({"name": "T", "components": [{"type": "DragDrop", "fields": {"moveDistanse": 3}}]})", "typo", &error);
  EXPECT_EQ(prefab, nullptr);
  // The message has to contain the wrong name as written, so that whoever edits a template can
  // find it.
  EXPECT_NE(error.find("moveDistanse"), std::string::npos) << error;
}

}  // namespace
