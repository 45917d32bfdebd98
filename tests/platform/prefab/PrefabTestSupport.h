/*
 * Gives prefab tests components whose fields span many kinds of value, from numbers and enums to
 * nested records, references and assets. RegisterTestComponents hands the registry a reader for
 * each component, which ties field names to members. The fixture swaps the base's engine for one
 * on its own folder and then registers them. Tests write files with Put or parse text with
 * MustParse, and judge the outcome by the filled fields, what Probe recorded and the Problems
 * count.
 */
#pragma once
// Test components for the prefab tests, registered in a fresh engine on a temporary assets
// folder.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/Prefab.h"
#include "platform/storage/JsonAsset.h"
#include "support/EngineFixture.h"

namespace prefab_test {

using namespace engine;

// The values leave a gap, so a number can't be mistaken for a position: Happy is second in the
// list but has the value 5.
enum class Mood { Calm = 0, Happy = 5, Angry = 6 };
// Left out of RegisterEnum, unlike Mood, yet Gadget still reads a field of this type.
enum class Unnamed { A, B, C };

struct Step {
  std::string name;
  float duration = 1;
  Mood mood = Mood::Calm;
  std::vector<int> counts;
  Ref<GameObject> target;
};

struct Zone {
  Vector2 center;
  float radius = 0;
};

// Passed along with the zones field, since Zone has no RegisterRecord entry as Step does.
inline void ReadZone(FieldReader& f, Zone& z) {
  f.Field("center", z.center);
  f.Field("radius", z.radius);
}

// Records what its hooks saw, so tests can tell what was set before Awake.
struct Probe : Component {
  int value = 0;
  Ref<Probe> partner;
  Ref<GameObject> target;

  int awakeCount = 0;
  int enableCount = 0;
  // Starts at -1 because value starts at 0: a 0 here means Awake ran and saw the default, -1 that
  // it has not run.
  int valueAtAwake = -1;
  bool partnerAtAwake = false;
  int partnerValueAtAwake = -1;
  bool targetAtAwake = false;
  bool awakeBeforeEnable = false;

  void Awake() override {
    ++awakeCount;
    valueAtAwake = value;
    partnerAtAwake = static_cast<bool>(partner);
    // An empty partner also gives -1, so read this together with partnerAtAwake.
    partnerValueAtAwake = partner ? partner->value : -1;
    targetAtAwake = static_cast<bool>(target);
  }
  void OnEnable() override {
    ++enableCount;
    // Worked out again on every enable, so it reflects the latest one.
    awakeBeforeEnable = awakeCount > 0;
  }
};

struct Gadget : Component {
  bool flag = false;
  int count = 0;
  std::uint8_t small = 0;
  float speed = 0;
  double precise = 0;
  // Not empty at the start, so a label left alone differs from one read as "".
  std::string label = "default";
  Mood mood = Mood::Calm;
  Mood moodByNumber = Mood::Calm;
  Unnamed unnamed = Unnamed::A;
  Vector2 v2;
  Vector3 v3;
  Vector3 v3FromObject;
  Color tint;
  Color tintArray;
  std::vector<int> numbers;
  std::vector<bool> switches;
  std::vector<Vector2> points;
  std::vector<std::string> names;
  Step step;
  std::vector<Step> steps;
  std::vector<Zone> zones;
  Ref<GameObject> other;
  Ref<Transform> otherTransform;
  Ref<Probe> probe;
  Ref<Component> anyComponent;
  std::vector<Ref<GameObject>> many;
  std::shared_ptr<JsonAsset> config;
  std::vector<std::shared_ptr<JsonAsset>> configs;
};

// A reader with its own checks.
struct Picky : Component {
  // The starting level passes the reader's own check, which rejects anything below 1.
  int level = 1;
};

struct Thrower : Component {};

inline void RegisterTestComponents(ComponentRegistry& r) {
  r.RegisterEnum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Happy", Mood::Happy}, {"Angry", Mood::Angry}});
  r.RegisterRecord<Step>("Step", [](FieldReader& f, Step& s) {
    f.Field("name", s.name);
    f.Field("duration", s.duration);
    f.Field("mood", s.mood);
    f.Field("counts", s.counts);
    f.Ref("target", s.target);
  });
  r.Register<Probe>("Probe", [](FieldReader& f, Probe& p) {
    f.Field("value", p.value);
    f.Ref("partner", p.partner);
    f.Ref("target", p.target);
  });
  r.Register<Gadget>("Gadget", [](FieldReader& f, Gadget& g) {
    f.Field("flag", g.flag);
    f.Field("count", g.count);
    f.Field("small", g.small);
    f.Field("speed", g.speed);
    f.Field("precise", g.precise);
    f.Field("label", g.label);
    f.Field("mood", g.mood);
    f.Field("moodByNumber", g.moodByNumber);
    f.Field("unnamed", g.unnamed);
    f.Field("v2", g.v2);
    f.Field("v3", g.v3);
    f.Field("v3FromObject", g.v3FromObject);
    f.Field("tint", g.tint);
    f.Field("tintArray", g.tintArray);
    f.Field("numbers", g.numbers);
    f.Field("switches", g.switches);
    f.Field("points", g.points);
    f.Field("names", g.names);
    f.Field("step", g.step);
    f.Field("steps", g.steps);
    f.Field("zones", g.zones, ReadZone);
    f.Ref("other", g.other);
    f.Ref("otherTransform", g.otherTransform);
    f.Ref("probe", g.probe);
    f.Ref("anyComponent", g.anyComponent);
    f.Ref("many", g.many);
    f.Asset("config", g.config);
    f.Asset("configs", g.configs);
  });
  r.Register<Picky>("Picky", [](FieldReader& f, Picky& p) {
    f.Field("level", p.level);
    // Runs after the field is read, so it judges the value now in place: 0 is reported against
    // "level", 1 passes.
    if (p.level < 1) f.Fail("level", "levels start at 1");
  });
  r.Register<Thrower>("Thrower", [](FieldReader&, Thrower&) { throw std::runtime_error("reader bug"); });
}

// A fresh engine on a temporary assets folder with the test components registered.
class PrefabTest : public testing_support::EngineTest {
 protected:
  PrefabTest() {
    engine::EngineConfig config;
    config.assetsDir = assets_.path();
    config.dataDir = data_.path();
    // Destroys the old engine first; with the assignment alone, the new one would be built while
    // the old still existed.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(config);
    RegisterTestComponents(ComponentRegistry::Get());
  }
  void Put(const std::string& relative, const std::string& text) {
    const std::filesystem::path file = assets_.path() / relative;
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps line endings as given. An existing file is replaced, and the temporary
    // stream closes at the end of the statement, so the text can be read once Put returns.
    std::ofstream(file, std::ios::binary) << text;
  }
  // Parses `text`; on failure the test fails with the message.
  std::shared_ptr<Prefab> MustParse(const std::string& text) {
    std::string error;
    auto prefab = Prefab::Parse(text, "test.json", &error);
    // A failed EXPECT doesn't stop the test, so the caller can still get a null prefab back.
    EXPECT_NE(prefab, nullptr) << error;
    return prefab;
  }
  size_t Problems() const {
    // One warning and two errors give 3.
    return log_.Count(engine::LogLevel::Warning) + log_.Count(engine::LogLevel::Error);
  }

  testing_support::TempDir assets_;
};

}  // namespace prefab_test
