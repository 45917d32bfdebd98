/*
 * Tests the life of a prefab: parsing JSON into a checked description, building object trees from
 * it, loading it by path or address, and reusing copies through the pool. The building tests share
 * one small tree whose two probes refer to each other, which shows that all objects, fields and
 * references are in place before the first Awake. The error tests expect a null result and one
 * message with the file and the place in it. That message goes to the caller's string if one is
 * given, otherwise to the log.
 */
#include "platform/prefab/Prefab.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "PrefabTestSupport.h"
#include "platform/prefab/SpawnFromPool.h"
#include "platform/scene/ObjectPool.h"
#include "platform/storage/Addressables.h"

namespace {

using namespace prefab_test;

// This declaration hides the class of the same name that the using directive brings in, so TEST_F
// below means this one.
class PrefabTest : public prefab_test::PrefabTest {};

// Two probes that point at each other, the second one after the first in the file.
const char* kPair = R"({
  "name": "Pair", "tag": "Level", "layer": 3,
  "transform": {"position": [1, 2], "rotation": 90, "scale": 2},
  "children": [
    {"name": "A", "components": [{"type": "Probe", "fields": {"value": 1, "partner": "B#Probe", "target": "B/Leaf"}}]},
    {"name": "B", "transform": {"position": [0, -1, 5], "rotation": [10, 20, 30], "scale": [1, 3]},
     "components": [{"type": "Probe", "fields": {"value": 2, "partner": "A"}}],
     "children": [{"name": "Leaf"}]},
    {"name": "Off", "active": false, "components": [{"type": "Probe"}]},
    {"name": "Quiet", "components": [{"type": "Probe", "enabled": false}]}
  ]})";

TEST_F(PrefabTest, BuildsTheTreeAsTheFileSays) {
  auto prefab = MustParse(kPair);
  ASSERT_NE(prefab, nullptr);
  EXPECT_EQ(prefab->rootName(), "Pair");
  GameObject* root = prefab->Instantiate();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "Pair");
  EXPECT_EQ(root->tag(), "Level");
  EXPECT_EQ(root->layer(), 3);
  EXPECT_TRUE(root->activeSelf());
  // A position of two numbers gets z 0.
  EXPECT_EQ(root->transform().localPosition(), Vector3(1, 2, 0));
  // A single number as rotation is an angle about z; three numbers are Euler angles, as on B.
  EXPECT_NEAR(root->transform().localEulerAngles().z, 90, 1e-3);
  // A single number as scale applies to all three axes.
  EXPECT_EQ(root->transform().localScale(), Vector3(2, 2, 2));
  ASSERT_EQ(root->transform().childCount(), 4);
  const char* order[] = {"A", "B", "Off", "Quiet"};
  // Children keep the order of the file, which code that goes by child index relies on.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(root->transform().GetChild(i)->gameObject()->name(), order[i]);

  Transform* b = root->transform().Find("B");
  EXPECT_EQ(b->localPosition(), Vector3(0, -1, 5));
  const Vector3 euler = b->localEulerAngles();
  EXPECT_NEAR(euler.x, 10, 1e-3);
  EXPECT_NEAR(euler.y, 20, 1e-3);
  EXPECT_NEAR(euler.z, 30, 1e-3);
  // The missing z of a scale becomes 1, not 0 as for a position; 0 would flatten the object.
  EXPECT_EQ(b->localScale(), Vector3(1, 3, 1));
  EXPECT_EQ(b->gameObject()->tag(), "Untagged");
  EXPECT_FALSE(root->transform().Find("Off")->gameObject()->activeSelf());
  EXPECT_FALSE(root->transform().Find("Quiet")->gameObject()->GetComponent<Probe>()->enabled());
}

TEST_F(PrefabTest, AwakeSeesEveryFieldAndReferenceAlreadySet) {
  GameObject* root = MustParse(kPair)->Instantiate();
  Probe* a = root->transform().Find("A")->gameObject()->GetComponent<Probe>();
  Probe* b = root->transform().Find("B")->gameObject()->GetComponent<Probe>();
  // A wakes first, yet B (later in the file) already exists with its fields set.
  EXPECT_EQ(a->awakeCount, 1);
  EXPECT_EQ(a->valueAtAwake, 1);
  EXPECT_TRUE(a->partnerAtAwake);
  EXPECT_EQ(a->partnerValueAtAwake, 2);
  EXPECT_TRUE(a->targetAtAwake);
  EXPECT_EQ(a->partner.get(), b);
  // The path starts at the root, not at A, which holds the reference.
  EXPECT_EQ(a->target.get(), root->transform().Find("B/Leaf")->gameObject());
  // A and B refer to each other, so no order of building them one by one could satisfy both; the
  // references have to be set after all objects exist.
  EXPECT_EQ(b->partnerValueAtAwake, 1);
  EXPECT_TRUE(a->awakeBeforeEnable);
  EXPECT_EQ(a->enableCount, 1);

  // Inactive objects wake when activated; a disabled component wakes but is not enabled.
  Probe* off = root->transform().Find("Off")->gameObject()->GetComponent<Probe>();
  Probe* quiet = root->transform().Find("Quiet")->gameObject()->GetComponent<Probe>();
  // Components on an inactive object exist and can be found; only their Awake waits.
  EXPECT_EQ(off->awakeCount, 0);
  EXPECT_EQ(quiet->awakeCount, 1);
  EXPECT_EQ(quiet->enableCount, 0);
  off->gameObject()->SetActive(true);
  EXPECT_EQ(off->awakeCount, 1);
}

TEST_F(PrefabTest, AnInactiveRootOrParentWakesNothingUntilActivated) {
  auto sleeping = MustParse(R"({"name": "Sleeper", "active": false, "components": [{"type": "Probe"}]})");
  GameObject* root = sleeping->Instantiate();
  EXPECT_FALSE(root->activeSelf());
  // The component is already built at this point, only not yet awake.
  EXPECT_EQ(root->GetComponent<Probe>()->awakeCount, 0);
  root->SetActive(true);
  EXPECT_EQ(root->GetComponent<Probe>()->awakeCount, 1);

  GameObject* holder = GameObject::Create("Holder");
  holder->transform().SetLocalPosition({10, 0, 0});
  holder->SetActive(false);
  GameObject* copy = MustParse(kPair)->Instantiate(&holder->transform());
  EXPECT_EQ(copy->transform().parent(), &holder->transform());
  // Had the world position been kept instead, the parent at x 10 would have changed the local x to
  // -9.
  EXPECT_EQ(copy->transform().localPosition(), Vector3(1, 2, 0));  // local values kept
  // The copy's own flag stays on; it is the inactive parent that holds back Awake.
  EXPECT_TRUE(copy->activeSelf());
  Probe* a = copy->transform().Find("A")->gameObject()->GetComponent<Probe>();
  EXPECT_EQ(a->awakeCount, 0);
  holder->SetActive(true);
  EXPECT_EQ(a->awakeCount, 1);
  // Waking late makes no difference: the partner's fields are set here too.
  EXPECT_EQ(a->partnerValueAtAwake, 2);
}

TEST_F(PrefabTest, EachInstantiationIsAnIndependentCopy) {
  auto prefab = MustParse(kPair);
  GameObject* first = prefab->Instantiate();
  GameObject* second = prefab->Instantiate();
  ASSERT_NE(first, second);
  Probe* a1 = first->transform().Find("A")->gameObject()->GetComponent<Probe>();
  Probe* a2 = second->transform().Find("A")->gameObject()->GetComponent<Probe>();
  Probe* b1 = first->transform().Find("B")->gameObject()->GetComponent<Probe>();
  Probe* b2 = second->transform().Find("B")->gameObject()->GetComponent<Probe>();
  EXPECT_EQ(a1->partner.get(), b1);  // references stay inside their own copy
  EXPECT_EQ(a2->partner.get(), b2);
  // Changes one copy in a field and in a transform; neither the second copy nor the prefab may
  // notice.
  a1->value = 100;
  first->transform().Find("B")->SetLocalPosition({9, 9, 9});
  EXPECT_EQ(a2->value, 1);
  EXPECT_EQ(second->transform().Find("B")->localPosition(), Vector3(0, -1, 5));

  GameObject::Destroy(first);
  // Gives the destroyed copy a frame to go, so that a reference from the second copy into the
  // first would be empty by now.
  Frames(1);
  EXPECT_FALSE(a2->partner.get() == nullptr);
  EXPECT_EQ(a2->partner->value, 2);
  // A copy made after the change to 100 still has the file's value of 1.
  EXPECT_EQ(prefab->Instantiate()->transform().Find("A")->gameObject()->GetComponent<Probe>()->value, 1);
}

TEST_F(PrefabTest, MalformedPrefabsGetOneErrorWithFileAndPointer) {
  struct Case {
    const char* text;
    const char* where;  // what follows "bad.json: "
  };
  const Case cases[] = {
      {"{\n  \"name\": \"x\",\n  \"children\": [}\n}", "line 3, column 16: not valid JSON (syntax error"},
      {"[1, 2]", "/: expected an object"},
      {R"({"name": 5})", "/name: expected a text"},
      {R"({"children": [{}, {"chidren": []}]})", "/children/1/chidren: unknown key 'chidren'"},
      {R"({"active": "yes"})", "/active: expected true or false"},
      {R"({"layer": 40})", "/layer: expected a layer number 0 to 31"},
      {R"({"transform": {"position": [1]}})", "/transform/position: expected [x, y] or [x, y, z]"},
      {R"({"transform": {"rotation": "left"}})", "/transform/rotation: expected degrees about z"},
      {R"({"transform": {"size": 1}})", "/transform/size: unknown key 'size'"},
      {R"({"components": {"type": "Probe"}})", "/components: expected a list of components"},
      {R"({"components": [{"fields": {}}]})", "/components/0: a component needs a \"type\""},
      {R"({"children": [{"components": [{"type": "Probe"}, {"type": "Blaster"}]}]})",
       "/children/0/components/1/type: unknown component type 'Blaster'"},
      {R"({"components": [{"type": "Probe", "fields": []}]})", "/components/0/fields: expected an object of fields"},
      {R"({"components": [{"type": "Probe", "enabled": 0}]})", "/components/0/enabled: expected true or false"},
      {R"({"components": [{"type": "Probe", "feilds": {}}]})", "/components/0/feilds: unknown key 'feilds'"},
      {R"({"children": [{"components": [{"type": "Probe", "fields": {"distance": 2}}]}]})",
       "/children/0/components/0/fields/distance: Probe has no field 'distance'"},
      {R"({"objects": []})", "/objects: expected a list of at least one object"},
      {R"({"objects": [{"name": "a"}], "extra": 1})", "/extra: unknown key 'extra'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(Prefab::Parse(c.text, "bad.json", &error), nullptr);
    // Only the start is compared, so the rows can leave out the rest of the message.
    EXPECT_EQ(error.rfind(std::string("bad.json: ") + c.where, 0), 0u) << error;

    // The same text again without an error string: the message must now go to the log, once.
    // Clearing first makes the count cover this parse alone.
    log_.Clear();
    EXPECT_EQ(Prefab::Parse(c.text, "bad.json"), nullptr);
    EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, std::string("[Prefab] bad.json: ") + c.where));
  }
}

// A damaged install or a curious player's file used to end in std::terminate: the parser's
// range error for 1e400 escaped the handler that expected only syntax errors, and a few
// thousand levels of "children" overflowed the stack of the recursive tree reader.
TEST_F(PrefabTest, HostileFilesGetOneErrorInsteadOfEndingTheProgram) {
  // Opens and closes equally often, so the text is well formed and depth is its only problem: two
  // levels of brackets give "[[]]".
  auto nested = [](int levels, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
  };
  struct Case {
    std::string text;
    std::string what;  // part of the error
  };
  // 1e400 is too large even for a double and fails in the parser. 1e300 fits a double but not a
  // float, so it gets through and is refused at its field. The last row shows that the depth limit
  // holds inside component fields as well.
  const Case cases[] = {
      {R"({"transform": {"scale": 1e400}})", "not valid JSON (number overflow"},
      {R"({"transform": {"scale": 1e300}})", "/transform/scale: expected a number"},
      {R"({"layer": 18446744073709551615})", "/layer: expected a layer number 0 to 31"},
      {"{\"children\": [" + nested(5000, "{\"children\": [", "]}") + "]}", "nested deeper than 256 levels"},
      {R"({"components": [{"type": "Probe", "fields": {"value": )" + nested(300, "[", "]") + "}}]}",
       "nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    // Cut short because the deepest text has 5000 times 16 characters, about 80000.
    SCOPED_TRACE(c.text.substr(0, 80));
    std::string error;
    EXPECT_EQ(Prefab::Parse(c.text, "bad.json", &error), nullptr);
    EXPECT_EQ(error.rfind("bad.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
}

TEST_F(PrefabTest, ObjectsNestedPastTheLimitAreRefusedAtTheirPointer) {
  // 257 levels of objects: each level is an object and a list, so the parser's limit of 256
  // arrays and objects would stop it first; a document built in code reaches the tree's check.
  nlohmann::json doc = nlohmann::json::object();
  nlohmann::json* at = &doc;
  std::string pointer;
  for (int i = 0; i < 256; ++i) {
    (*at)["children"] = nlohmann::json::array({nlohmann::json::object()});
    // Moves down to the object just added, so the next round nests inside it.
    at = &(*at)["children"][0];
    pointer += "/children/0";
  }
  std::string error;
  EXPECT_EQ(Prefab::FromJson(doc, "deep.json", &error), nullptr);
  // The pointer names the innermost object, the 257th counting the root: 256 steps of /children/0.
  EXPECT_EQ(error, "deep.json: " + pointer + ": objects nested deeper than 256 levels of children");

  // One level less is a valid (if odd) prefab, and a copy of it builds.
  doc = nlohmann::json::object();
  at = &doc;
  // With the root this makes 256 objects, the most that is allowed.
  for (int i = 0; i < 255; ++i) {
    (*at)["children"] = nlohmann::json::array({nlohmann::json::object()});
    at = &(*at)["children"][0];
  }
  auto prefab = Prefab::FromJson(doc, "deep.json", &error);
  ASSERT_NE(prefab, nullptr) << error;
  EXPECT_NE(prefab->Instantiate(), nullptr);
}

TEST_F(PrefabTest, ASceneFileHasSeveralRootsThatReferToEachOther) {
  auto scene = MustParse(R"({"objects": [
      {"name": "Managers", "components": [{"type": "Probe", "fields": {"partner": "UI/Popup#Probe", "value": 1}}]},
      {"name": "UI", "children": [{"name": "Popup", "components": [{"type": "Probe", "fields": {"value": 2}}]}]}
    ]})");
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->isScene());
  // Several roots make this a scene; its references start with the name of a root object, as in
  // UI/Popup, because there is no single root to start from.
  EXPECT_EQ(scene->rootCount(), 2u);
  std::vector<GameObject*> roots = scene->InstantiateAll();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->transform().parent(), nullptr);
  Probe* managers = roots[0]->GetComponent<Probe>();
  // Managers comes first in the file and still sees the popup's value, so all roots are built
  // before any of them wakes.
  EXPECT_EQ(managers->partnerValueAtAwake, 2);

  // One returned object could not stand for two roots, so the call gives null and logs what to use
  // instead.
  EXPECT_EQ(scene->Instantiate(), nullptr);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "use InstantiateAll"));

  std::string error;
  EXPECT_EQ(Prefab::Parse(R"({"objects": [{"name": "M", "components": [{"type": "Probe", "fields": {"partner": "Nope/X"}}]}]})",
                          "scene.json", &error),
            nullptr);
  EXPECT_NE(error.find("/objects/0/components/0/fields/partner: reference 'Nope/X' does not resolve: no root object 'Nope'"),
            std::string::npos)
      << error;
}

TEST_F(PrefabTest, LoadsFromTheResourceFoldersAndAddressables) {
  Put("levels/Level_1.json", kPair);
  // A text where a whole number belongs: the file exists but cannot be used.
  Put("levels/Level_2.json", R"({"children": [{"components": [{"type": "Probe", "fields": {"value": "x"}}]}]})");

  auto direct = Prefab::Load("levels/Level_1");
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(direct->name, "Level_1");
  EXPECT_EQ(direct->key(), "levels/Level_1");
  EXPECT_EQ(Prefab::Load("levels/Level_1"), direct);  // cached
  // A path with no file gives null without any message, so callers may probe for a level. A file
  // that is there but broken, below, is logged as an error.
  EXPECT_EQ(Prefab::Load("levels/Level_9"), nullptr);
  EXPECT_EQ(Problems(), 0u);

  EXPECT_EQ(Prefab::Load("levels/Level_2"), nullptr);
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "Level_2.json: /children/0/components/0/fields/value: expected a whole number"));

  log_.Clear();
  std::vector<AddressableFailure> failures;
  // The handler must be set before the loads start, so that it hears of the failure.
  Addressables::Get().SetFailureHandler([&](const AddressableFailure& f) { failures.push_back(f); });
  auto good = Addressables::Get().LoadAssetAsync<Prefab>("Level_1");
  auto bad = Addressables::Get().LoadAssetAsync<Prefab>("Level_2");
  // Results are read only after a frame, since the loads are asynchronous.
  Frames(1);
  ASSERT_NE(good.result(), nullptr);
  GameObject* copy = good.result()->Instantiate();
  EXPECT_EQ(copy->transform().Find("A")->gameObject()->GetComponent<Probe>()->partnerValueAtAwake, 2);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].kind, AddressableFailure::Kind::LoadFailed);
  EXPECT_NE(failures[0].message.find("/children/0/components/0/fields/value"), std::string::npos);
  // The failure went to the handler with the full reason, so it is not logged a second time.
  EXPECT_EQ(Problems(), 0u);
}

TEST_F(PrefabTest, SpawnFromPoolReusesRecycledCopies) {
  Put("effects/Star.json", R"({"name": "Star", "components": [{"type": "Probe", "fields": {"value": 4}}]})");
  auto star = Prefab::Load("effects/Star");
  ASSERT_NE(star, nullptr);
  GameObject* parent = GameObject::Create("HUD");
  GameObject* first = SpawnFromPool(*star, &parent->transform());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->transform().parent(), &parent->transform());
  EXPECT_EQ(first->GetComponent<Probe>()->value, 4);
  ObjectPool::Get().Recycle(first);
  // The recycled copy comes back as the same object. It is then in use again, so the next spawn
  // finds the pool empty and makes a new one: three spawns, two objects made.
  EXPECT_EQ(SpawnFromPool(*star, &parent->transform()), first);
  EXPECT_NE(SpawnFromPool(*star, nullptr), first);
  EXPECT_EQ(ObjectPool::Get().madeCount(), 2u);
}

}  // namespace
