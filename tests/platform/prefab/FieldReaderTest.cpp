/*
 * Tests how the JSON fields of a component are turned into typed members, and how bad values are
 * refused. Most tests splice a piece of JSON into a small fixed tree, parse it and look at the
 * resulting Gadget or at the error text. Values and references are checked while the prefab is
 * parsed, so a wrong one yields no prefab at all; a missing asset only warns. Components defined
 * inside a test cover what the shared ones do not.
 */
#include "platform/prefab/FieldReader.h"

#include <gtest/gtest.h>

#include <string>

#include "PrefabTestSupport.h"

namespace {

using namespace prefab_test;

class FieldReaderTest : public PrefabTest {
 protected:
  // A root with a Gadget whose fields are `fields`, and a few objects to point at.
  static std::string WithGadget(const std::string& fields) {
    // The text goes in as it is and must be a complete JSON object. As the Gadget is the root's
    // first component, its errors start at /components/0/fields.
    return R"({"name": "Root", "components": [{"type": "Gadget", "fields": )" + fields + R"(}],
      "children": [
        {"name": "Child", "components": [{"type": "Probe", "fields": {"value": 7}}],
         "children": [{"name": "Deep"}]},
        {"name": "Plain"}]})";
  }
  // Gives null if the text does not parse, so callers check before use. The local prefab handle is
  // dropped on return, while the instantiated copy lives on in the scene.
  Gadget* Make(const std::string& fields) {
    auto prefab = MustParse(WithGadget(fields));
    if (!prefab) return nullptr;
    return prefab->Instantiate()->GetComponent<Gadget>();
  }
};

TEST_F(FieldReaderTest, ReadsEveryKindOfField) {
  // The files must be in place before Make, which looks up the config paths. Those paths leave out
  // the .json ending.
  Put("Configs/a.json", R"({"n": 1})");
  Put("Configs/b.json", R"({"n": 2})");
  Gadget* g = Make(R"({
    "flag": true, "count": -12, "small": 255, "speed": 2.5, "precise": 0.125, "label": "hello",
    "mood": "Happy", "moodByNumber": 6, "unnamed": 2,
    "v2": [1, 2], "v3": [1, 2, 3], "v3FromObject": {"x": 4, "y": 5},
    "tint": "#ff000080", "tintArray": [0, 0.5, 1],
    "numbers": [3, 1, 2], "switches": [true, false, true], "points": [[0, 1], {"x": 2, "y": 3}],
    "names": ["a", "b"],
    "step": {"name": "shave", "duration": 4, "mood": "Angry", "counts": [1], "target": "Child/Deep"},
    "steps": [{"name": "one"}, {"name": "two", "mood": 5}],
    "zones": [{"center": [1, 1], "radius": 0.5}],
    "other": "Child", "otherTransform": "Child/Deep", "probe": "Child", "anyComponent": "#Gadget",
    "many": ["Plain", null, ""],
    "config": "Configs/a", "configs": ["Configs/b", "Configs/a"]
  })");
  ASSERT_NE(g, nullptr);
  GameObject* root = g->gameObject();
  GameObject* child = root->transform().Find("Child")->gameObject();
  EXPECT_TRUE(g->flag);
  EXPECT_EQ(g->count, -12);
  EXPECT_EQ(g->small, 255);
  EXPECT_FLOAT_EQ(g->speed, 2.5f);
  EXPECT_DOUBLE_EQ(g->precise, 0.125);
  EXPECT_EQ(g->label, "hello");
  EXPECT_EQ(g->mood, Mood::Happy);
  // Numbers stand for the enum's own values, not positions in the list of names: 6 is Angry here
  // and 5 is Happy further down.
  EXPECT_EQ(g->moodByNumber, Mood::Angry);
  // An enum without registered names can still be read from a number; a name for it is refused, as
  // the table of wrong values shows.
  EXPECT_EQ(g->unnamed, Unnamed::C);
  EXPECT_EQ(g->v2, Vector2(1, 2));
  EXPECT_EQ(g->v3, Vector3(1, 2, 3));
  // The object form may leave out components; the missing z becomes 0.
  EXPECT_EQ(g->v3FromObject, Vector3(4, 5, 0));
  EXPECT_FLOAT_EQ(g->tint.r, 1);
  EXPECT_FLOAT_EQ(g->tint.g, 0);
  // The last two hex digits are alpha: 80 is 128 of 255, about 0.502.
  EXPECT_NEAR(g->tint.a, 128 / 255.0f, 1e-6);
  // Three numbers give no alpha, which then becomes 1.
  EXPECT_EQ(g->tintArray, Color(0, 0.5f, 1, 1));
  EXPECT_EQ(g->numbers, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(g->switches, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(g->points, (std::vector<Vector2>{{0, 1}, {2, 3}}));
  EXPECT_EQ(g->names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(g->step.name, "shave");
  EXPECT_FLOAT_EQ(g->step.duration, 4);
  EXPECT_EQ(g->step.mood, Mood::Angry);
  EXPECT_EQ(g->step.counts, std::vector<int>{1});
  // Paths start at the prefab's root, even for a reference inside a nested record.
  EXPECT_EQ(g->step.target.get(), child->transform().Find("Deep")->gameObject());
  ASSERT_EQ(g->steps.size(), 2u);
  EXPECT_EQ(g->steps[0].name, "one");
  EXPECT_FLOAT_EQ(g->steps[0].duration, 1);  // left out: the record's default
  EXPECT_EQ(g->steps[1].mood, Mood::Happy);
  ASSERT_EQ(g->zones.size(), 1u);
  EXPECT_FLOAT_EQ(g->zones[0].radius, 0.5f);
  EXPECT_EQ(g->other.get(), child);
  EXPECT_EQ(g->otherTransform.get(), child->transform().Find("Deep"));
  // The path names only the object; the field's type selects the component on it.
  EXPECT_EQ(g->probe.get(), child->GetComponent<Probe>());
  // Nothing before the # means the root itself, and the name after it picks the component.
  EXPECT_EQ(g->anyComponent.get(), g);
  ASSERT_EQ(g->many.size(), 3u);
  EXPECT_EQ(g->many[0].get(), root->transform().Find("Plain")->gameObject());
  // A null entry keeps its place in the list as an empty reference, so later entries do not shift.
  EXPECT_FALSE(g->many[1]);
  EXPECT_EQ(g->many[2].get(), root);  // "" is the root itself
  ASSERT_NE(g->config, nullptr);
  EXPECT_EQ(g->config->document["n"], 1);
  ASSERT_EQ(g->configs.size(), 2u);
  EXPECT_EQ(g->configs[0]->document["n"], 2);
  EXPECT_EQ(g->configs[1], g->config);  // assets come from the cache
  EXPECT_EQ(Problems(), 0u);
}

TEST_F(FieldReaderTest, FieldsTheFileLeavesOutKeepTheirDefaults) {
  // One field is set so that the reader does run; the others must come through it untouched.
  Gadget* g = Make(R"({"count": 3})");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->count, 3);
  EXPECT_EQ(g->label, "default");
  EXPECT_FALSE(g->other);
  EXPECT_EQ(g->config, nullptr);
}

TEST_F(FieldReaderTest, WrongValuesAreRejectedAtTheirPointer) {
  struct Case {
    const char* fields;
    const char* pointer;
    const char* what;
  };
  // The numbers sit just past a limit of their type or far beyond it. 3000000000 is more than a
  // 32-bit int holds (2147483647), 18446744073709551615 would turn into -1 if taken as signed 64
  // bits, and 1e300 fits a double but not a float. In lists and records the pointer goes down to
  // the bad entry, as in /steps/0/counts/1.
  const Case cases[] = {
      {R"({"count": "3"})", "/count", "expected a whole number"},
      {R"({"count": 2.5})", "/count", "expected a whole number"},
      {R"({"count": 3000000000})", "/count", "out of range"},
      // Past 64 bits signed the parser holds it unsigned; it must not wrap into range.
      {R"({"count": 18446744073709551615})", "/count", "out of range"},
      {R"({"speed": 1e300})", "/speed", "out of range for this field"},
      {R"({"v2": [1e300, 0]})", "/v2", "expected a Vector2"},
      {R"({"small": 256})", "/small", "out of range"},
      {R"({"small": -1})", "/small", "out of range"},
      {R"({"flag": 1})", "/flag", "expected true or false"},
      {R"({"speed": "fast"})", "/speed", "expected a number"},
      {R"({"label": 5})", "/label", "expected a text"},
      {R"({"mood": "Sad"})", "/mood", "'Sad' is not a Mood (one of: Calm, Happy, Angry)"},
      {R"({"mood": true})", "/mood", "expected a Mood name or number"},
      {R"({"unnamed": "B"})", "/unnamed", "no names are registered for the enum Unnamed"},
      {R"({"v2": [1]})", "/v2", "expected a Vector2"},
      {R"({"v3": [1, 2, 3, 4]})", "/v3", "expected a Vector3"},
      {R"({"v3FromObject": {"x": 1, "w": 2}})", "/v3FromObject", "expected a Vector3"},
      {R"({"tint": "#12345"})", "/tint", "expected a colour"},
      {R"({"tint": [1, 1]})", "/tint", "expected a colour"},
      {R"({"numbers": [1, "x"]})", "/numbers/1", "expected a whole number"},
      {R"({"numbers": 4})", "/numbers", "expected a list"},
      {R"({"step": 3})", "/step", "expected a record"},
      {R"({"steps": [{"name": "a"}, {"duraton": 2}]})", "/steps/1/duraton", "Step has no field 'duraton'"},
      {R"({"steps": [{"counts": [1, 2.5]}]})", "/steps/0/counts/1", "expected a whole number"},
      {R"({"zones": [{"radius": "big"}]})", "/zones/0/radius", "expected a number"},
      {R"({"zones": [{"size": 1}]})", "/zones/0/size", "has no field 'size'"},
      {R"({"config": 5})", "/config", "expected a resource path"},
      {R"({"config": ""})", "/config", "expected a resource path"},
      {R"({"speeed": 1})", "/speeed", "Gadget has no field 'speeed'"},
      {R"({"other": 5})", "/other", "expected a reference path"},
      {R"({"other": "Nope"})", "/other", "reference 'Nope' does not resolve: no object 'Nope' under the root"},
      {R"({"other": "Child/Missing"})", "/other", "no object 'Missing' under 'Child'"},
      {R"({"other": "Child#Probe"})", "/other", "names a component, but the field holds a GameObject"},
      {R"({"otherTransform": "Child#"})", "/otherTransform", "names no component type"},
      {R"({"probe": "Plain"})", "/probe", "'Plain' has no Probe"},
      {R"({"probe": "Plain#Probe"})", "/probe", "'Plain' has no Probe"},
      {R"({"probe": "#Gadget"})", "/probe", "the Gadget on the root is not a Probe"},
      {R"({"many": ["Plain", "Gone"]})", "/many/1", "no object 'Gone'"},
      {R"({"step": {"target": "Nowhere"}})", "/step/target", "reference 'Nowhere' does not resolve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    std::string error;
    EXPECT_EQ(Prefab::Parse(WithGadget(c.fields), "levels/test.json", &error), nullptr);
    const std::string pointer = std::string("/components/0/fields") + c.pointer + ": ";
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with file and pointer. The reason after it need only appear somewhere.
    EXPECT_EQ(error.rfind("levels/test.json: " + pointer, 0), 0u) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
  EXPECT_EQ(Problems(), 0u);  // the caller took every message
}

TEST_F(FieldReaderTest, AMissingAssetWarnsAndLeavesTheFieldEmpty) {
  Gadget* g = Make(R"({"config": "Configs/none", "count": 1})");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->config, nullptr);
  // The field next to the missing asset is still read: the prefab loads, unlike with a value of
  // the wrong type.
  EXPECT_EQ(g->count, 1);
  EXPECT_EQ(log_.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "test.json: /components/0/fields/config: no asset 'Configs/none'"));
}

TEST_F(FieldReaderTest, AReaderCanRejectAValueItself) {
  std::string error;
  EXPECT_EQ(Prefab::Parse(R"({"components": [{"type": "Picky", "fields": {"level": 0}}]})", "p.json", &error),
            nullptr);
  // The reader supplies only the reason; file and pointer are put in front of it. The value 2
  // below shows that the type is not refused as such.
  EXPECT_EQ(error, "p.json: /components/0/fields/level: levels start at 1");
  EXPECT_NE(MustParse(R"({"components": [{"type": "Picky", "fields": {"level": 2}}]})"), nullptr);
}

TEST_F(FieldReaderTest, AThrowingReaderRejectsThePrefabInsteadOfEscaping) {
  std::string error;
  // The component has no "fields" at all, yet its reader runs and throws during the parse.
  EXPECT_EQ(Prefab::Parse(R"({"children": [{"components": [{"type": "Thrower"}]}]})", "t.json", &error), nullptr);
  // An exception carries no field, so the pointer ends at the component.
  EXPECT_EQ(error, "t.json: /children/0/components/0: reading Thrower failed: reader bug");
}

TEST_F(FieldReaderTest, ARecordTypeWithoutAReaderIsNamed) {
  struct Loose {
    int a = 0;
  };
  struct Holder : Component {
    Loose loose;
  };
  // Holder has a reader but Loose has none. That compiles, and the gap shows only when a file sets
  // the field.
  ComponentRegistry::Get().Register<Holder>("Holder", [](FieldReader& f, Holder& h) { f.Field("loose", h.loose); });
  std::string error;
  EXPECT_EQ(Prefab::Parse(R"({"components": [{"type": "Holder", "fields": {"loose": {"a": 1}}}]})", "h.json", &error),
            nullptr);
  EXPECT_NE(error.find("/components/0/fields/loose: no reader is registered for the record type"), std::string::npos)
      << error;
}

TEST_F(FieldReaderTest, HasTellsWhetherTheFileSetsAField) {
  struct Optional : Component {
    bool sawSpeed = false;
    float speed = 9;
  };
  ComponentRegistry::Get().Register<Optional>("Optional", [](FieldReader& f, Optional& o) {
    // Field leaves the default alone when the file is silent, so the value by itself cannot tell
    // whether it was set; Has can.
    o.sawSpeed = f.Has("speed");
    f.Field("speed", o.speed);
  });
  auto* with = MustParse(R"({"components": [{"type": "Optional", "fields": {"speed": 1}}]})")
                   ->Instantiate()
                   ->GetComponent<Optional>();
  // Without any "fields" object the reader still runs, and Has answers false.
  auto* without = MustParse(R"({"components": [{"type": "Optional"}]})")->Instantiate()->GetComponent<Optional>();
  EXPECT_TRUE(with->sawSpeed);
  EXPECT_FALSE(without->sawSpeed);
  EXPECT_FLOAT_EQ(without->speed, 9);
}

}  // namespace
