// The save file's binary format: the reference files BinaryFormatter wrote, our own writer,
// and damaged or hostile input.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>

#include "data/GameDataFormat.h"
#include "support/EngineFixture.h"

using lumora::GameData;
using lumora::GameDataFormat;
using lumora::StageData;
using lumora::StageStepData;

namespace {

std::filesystem::path Vectors() { return std::filesystem::path(LUMORA_SHARED_DIR) / "nrbf" / "vectors"; }

std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

GameData SampleGraph() {
  GameData g;
  g.typeMap = -1;
  for (int i = 0; i < 5; ++i) {
    auto s = std::make_shared<StageData>();
    s->name = "Level_" + std::to_string(i + 1);
    s->id = s->name;
    s->index = i;
    s->level = i + 1;
    s->isUnlocked = i < 3;
    s->isSelected = i == 2;
    s->successCount = i * 2;
    s->unlockType = i == 4 ? lumora::UnlockType::All : lumora::UnlockType::Star;
    if (i % 2 == 0) s->background = i == 0 ? std::string() : "bg_" + std::to_string(i);
    if (i == 2) s->saveStep = std::vector<StageStepData>{{0, 0}, {1, 2}, {4, -1}, {5, 33}, {6, 13}};
    if (i == 3) s->saveStep.emplace();
    g.stages.push_back(s);
  }
  g.stages[1]->description = "quotes \" backslash \\ tab \t newline \n é カ 😀";
  return g;
}

}  // namespace

TEST(GameDataFormat, ReadsEveryReferenceFileAsTheReferenceToolDoes) {
  const char* scenarios[] = {"empty", "typical", "shared-strings", "capacity", "big", "unicode", "shorter-overwrite"};
  for (const char* name : scenarios) {
    const auto bytes = ReadBytes(Vectors() / (std::string(name) + ".gd"));
    ASSERT_FALSE(bytes.empty()) << name;
    std::string error;
    const auto data = GameDataFormat::Read(bytes, &error);
    ASSERT_TRUE(data) << name << ": " << error;
    EXPECT_EQ(GameDataFormat::ToCanonicalJson(*data), ReadText(Vectors() / (std::string(name) + ".json"))) << name;
  }
}

TEST(GameDataFormat, WhatItWritesReadsBackTheSame) {
  const GameData g = SampleGraph();
  const auto bytes = GameDataFormat::Write(g);
  std::string error;
  const auto back = GameDataFormat::Read(bytes, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(GameDataFormat::ToCanonicalJson(*back), GameDataFormat::ToCanonicalJson(g));
  ASSERT_EQ(back->stages.size(), 5u);
  EXPECT_FALSE(back->stages[1]->background.has_value()) << "a null background stays null";
  EXPECT_EQ(back->stages[0]->background, std::string()) << "an empty background stays empty";
  EXPECT_TRUE(back->stages[3]->saveStep && back->stages[3]->saveStep->empty());
}

TEST(GameDataFormat, AStageListedTwiceIsWrittenOnceAndReadBackAsOneRecord) {
  GameData g = SampleGraph();
  g.stages.push_back(g.stages[2]);
  g.stages.push_back(nullptr);  // an empty slot is left out on reading
  g.stages.push_back(g.stages[0]);
  const auto bytes = GameDataFormat::Write(g);
  const std::string name = g.stages[2]->name;
  size_t written = 0;
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), name.begin(), name.end())) != bytes.end(); ++it) ++written;
  EXPECT_EQ(written, 1u) << "its record, with its name, is written once";
  std::string error;
  const auto back = GameDataFormat::Read(bytes, &error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->stages.size(), 7u);
  EXPECT_EQ(back->stages[5], back->stages[2]);
  EXPECT_EQ(back->stages[6], back->stages[0]);
  EXPECT_EQ(*back->stages[5], *g.stages[2]);
}

TEST(GameDataFormat, CanonicalJsonRoundTripsThroughFromJson) {
  for (const char* name : {"typical", "unicode", "capacity"}) {
    const std::string json = ReadText(Vectors() / (std::string(name) + ".json"));
    std::string error;
    const auto data = GameDataFormat::FromJson(json, &error);
    ASSERT_TRUE(data) << name << ": " << error;
    EXPECT_EQ(GameDataFormat::ToCanonicalJson(*data), json) << name;
  }
}

TEST(GameDataFormat, FromJsonNamesTheBadPlace) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"not json", "not valid JSON"},
      {"[]", "expected an object"},
      {R"({"stages":[{"level":"one"}]})", "/stages/0/level: expected an integer"},
      {R"({"stages":[{"saveStep":[{"step":true}]}]})", "/stages/0/saveStep/0/step: expected an integer"},
      {R"({"typeMap":99999999999})", "/typeMap: out of 32-bit range"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(GameDataFormat::FromJson(c.json, &error)) << c.json;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " -> " << error;
  }
}

TEST(GameDataFormat, EveryTruncationFailsCleanly) {
  const auto bytes = ReadBytes(Vectors() / "typical.gd");
  for (size_t n = 0; n + 1 < bytes.size(); ++n) {
    std::string error;
    EXPECT_FALSE(GameDataFormat::Read(std::span(bytes.data(), n), &error)) << n;
    EXPECT_FALSE(error.empty()) << n;
  }
}

TEST(GameDataFormat, RandomDamageNeverCrashesOrHangs) {
  const auto original = ReadBytes(Vectors() / "typical.gd");
  std::mt19937 rng(1234);
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    auto bytes = original;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    std::string error;
    if (!GameDataFormat::Read(bytes, &error)) {
      ++refused;
      EXPECT_FALSE(error.empty());
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(GameDataFormat, HostileShapesAreRefusedWithAReason) {
  // Hand-built messages: header, then records, then message end.
  auto header = [] { return std::vector<uint8_t>{0x00, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0}; };
  auto i32 = [](std::vector<uint8_t>& v, int32_t x) {
    for (int k = 0; k < 4; ++k) v.push_back(static_cast<uint8_t>((static_cast<uint32_t>(x) >> (8 * k)) & 0xff));
  };
  auto lps = [](std::vector<uint8_t>& v, const std::string& s) {
    v.push_back(static_cast<uint8_t>(s.size()));
    v.insert(v.end(), s.begin(), s.end());
  };
  // GameData whose `stages` member (typed Object) points at `target`.
  auto root = [&](std::vector<uint8_t>& v, int32_t target) {
    v.push_back(0x05);
    i32(v, 1);
    lps(v, "GameData");
    i32(v, 1);
    lps(v, "stages");
    v.push_back(2);  // Object
    i32(v, 2);       // library
    v.push_back(0x09);
    i32(v, target);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  std::vector<Case> cases;
  {
    auto v = header();
    root(v, 7);
    v.push_back(0x0B);
    cases.push_back({"dangling reference", v, "never defines"});
  }
  {
    auto v = header();
    root(v, 1);
    v.push_back(0x0B);
    cases.push_back({"root refers to itself", v, "not List<StageData>"});
  }
  {
    auto v = header();
    v.push_back(0x06);
    i32(v, 1);
    lps(v, "hello");
    v.push_back(0x0B);
    cases.push_back({"root of another type", v, "the root is a string"});
  }
  {
    auto v = header();
    root(v, 3);
    v.push_back(0x10);  // object array claiming two billion slots, then nothing
    i32(v, 3);
    i32(v, 2000000000);
    v.push_back(0x0E);
    i32(v, 2000000000);
    v.push_back(0x0B);
    cases.push_back({"huge null array allocates nothing", v, "not List<StageData>"});
  }
  {
    auto v = header();
    root(v, 3);
    v.push_back(0x0F);  // primitive array longer than the file
    i32(v, 3);
    i32(v, 1 << 30);
    v.push_back(8);
    v.push_back(0x0B);
    cases.push_back({"primitive array past the end", v, "longer than the rest of the file"});
  }
  {
    auto v = header();
    root(v, 3);
    for (int d = 0; d < 100; ++d) {  // arrays nested inside arrays
      v.push_back(0x10);
      i32(v, 3 + d);
      i32(v, 1);
    }
    v.push_back(0x0A);
    v.push_back(0x0B);
    cases.push_back({"deep nesting", v, "nest too deeply"});
  }
  {
    auto v = header();
    v.push_back(0x06);
    i32(v, 5);
    v.push_back(0xff);  // length prefix that never ends
    v.push_back(0xff);
    v.push_back(0xff);
    v.push_back(0xff);
    v.push_back(0x7f);
    cases.push_back({"string length overflow", v, "out of range"});
  }
  {
    auto v = header();
    root(v, 3);
    cases.push_back({"no message end", v, "before the message end"});
  }
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(GameDataFormat::Read(c.bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

TEST(GameDataFormat, ASlotPointingBackAtItsOwnListIsRefused) {
  // A stage list whose _items slot points back at the list itself.
  GameData g;
  g.stages.push_back(std::make_shared<StageData>());
  auto bytes = GameDataFormat::Write(g);
  // Find the array's single slot reference (09 <id of the stage>) and point it at the list (id 3).
  const std::vector<uint8_t> slot = {0x09, 5, 0, 0, 0};
  auto it = std::search(bytes.begin(), bytes.end(), slot.begin(), slot.end());
  ASSERT_NE(it, bytes.end());
  *(it + 1) = 3;
  std::string error;
  EXPECT_FALSE(GameDataFormat::Read(bytes, &error));
  EXPECT_NE(error.find("not StageData"), std::string::npos) << error;
}

namespace {

// Builds messages by hand, record by record, for shapes BinaryFormatter never writes but a
// reader must still take (or refuse) correctly.
struct Message {
  std::vector<uint8_t> b;
  struct Member {
    Member(std::string n, uint8_t t, uint8_t p = 0, std::string c = {})
        : name(std::move(n)), type(t), prim(p), cls(std::move(c)) {}
    std::string name;
    uint8_t type;  // 0 primitive, 1 string, 3 system class, 4 class
    uint8_t prim;  // for primitives: 1 bool, 7 int16, 8 int32
    std::string cls;  // for classes
  };
  Message& U8(uint8_t v) { return b.push_back(v), *this; }
  Message& I32(int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * k)) & 0xff));
    return *this;
  }
  Message& I16(int16_t v) { return U8(static_cast<uint8_t>(v & 0xff)).U8(static_cast<uint8_t>((v >> 8) & 0xff)); }
  Message& Lps(const std::string& s) {
    b.push_back(static_cast<uint8_t>(s.size()));  // short strings only
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Message& Header(int32_t root) { return U8(0x00).I32(root).I32(-1).I32(1).I32(0); }
  Message& Library(int32_t id, const std::string& name) { return U8(0x0C).I32(id).Lps(name); }
  Message& Class(int32_t id, const std::string& name, const std::vector<Member>& members, bool system = false) {
    U8(system ? 0x04 : 0x05).I32(id).Lps(name).I32(static_cast<int32_t>(members.size()));
    for (const auto& m : members) Lps(m.name);
    for (const auto& m : members) U8(m.type);
    for (const auto& m : members) {
      if (m.type == 0) U8(m.prim);
      if (m.type == 3) Lps(m.cls);
      if (m.type == 4) Lps(m.cls).I32(2);
    }
    return system ? *this : I32(2);
  }
  Message& WithId(int32_t id, int32_t meta) { return U8(0x01).I32(id).I32(meta); }
  Message& Str(int32_t id, const std::string& s) { return U8(0x06).I32(id).Lps(s); }
  Message& Ref(int32_t id) { return U8(0x09).I32(id); }
  Message& Null() { return U8(0x0A); }
  Message& Nulls(uint8_t n) { return U8(0x0D).U8(n); }
  Message& Array(int32_t id, int32_t length, const std::string& element) {
    return U8(0x07).I32(id).U8(0).I32(1).I32(length).U8(4).Lps(element).I32(2);
  }
  Message& Enum(int32_t id, const std::string& type, int32_t value) {
    return Class(id, type, {{"value__", 0, 8}}).I32(value);
  }
  Message& End() { return U8(0x0B); }
};

const std::string kStageList = "System.Collections.Generic.List`1[[StageData, Other.Game, Version=9.9.9.9]]";
const std::string kStepList = "System.Collections.Generic.List`1[[Game.StageStepData, Other.Game]]";

}  // namespace

TEST(GameDataFormat, MembersAreFoundByNameAndReferencesResolveWhereverTheirObjectsStand) {
  Message m;
  m.Header(1).Library(2, "Other.Game, Version=9.9.9.9");
  // The root: members in another order, one it does not know, no typeMap (keeps -1).
  m.Class(1, "Game.GameData", {{"isSetupRemoteConfig", 0, 1}, {"extra", 1}, {"stages", 3, 0, kStageList}})
      .U8(1)
      .Str(-91, "x")  // the same |id| as the name "Level_A" below, other sign
      .Ref(3);
  m.Library(7, "Third").Class(3, kStageList, {{"_size", 0, 8}, {"_version", 0, 8}, {"_items", 4, 0, "StageData[]"}}, true)
      .I32(3)
      .I32(3)
      .Ref(4);
  // Two stages by reference (an id beyond the dense range, a negative one), the first listed
  // twice, then the empty slots past the count.
  m.Array(4, 5, "StageData").Ref(1000000).Ref(-7).Ref(1000000).Nulls(2);
  const std::vector<Message::Member> stage = {
      {"background", 1}, {"name", 1}, {"unknownInt", 0, 8}, {"level", 0, 7},
      {"unlockType", 4, 0, "UnlockType"}, {"saveStep", 3, 0, kStepList}, {"id", 1}, {"isUnlocked", 0, 1}};
  m.Class(1000000, "Game.StageData", stage)
      .Ref(90)  // a string written further down
      .Str(91, "Level_A")
      .I32(123)
      .I16(7)
      .Ref(-95)  // an enumeration value written further down
      .Ref(20)
      .Ref(91)
      .U8(1);
  m.WithId(-7, 1000000).Null().Str(92, "Level_B").I32(0).I16(8);
  m.Enum(-96, "UnlockType", 3).Null().Ref(-91).U8(0);
  m.Str(90, "bg_late").WithId(-95, -96).I32(2);
  m.Class(20, kStepList, {{"_items", 4, 0, "StageStepData[]"}, {"_size", 0, 8}, {"_version", 0, 8}}, true)
      .Ref(21)
      .I32(1)
      .I32(1);
  // The step itself stands inline in its array, after a library record.
  m.Array(21, 1, "StageStepData").Library(30, "Steps");
  m.Class(22, "StageStepData", {{"step", 4, 0, "MakeupStep"}, {"index", 0, 8}}).Enum(-23, "MakeupStep", 33).I32(4);
  m.End().U8(0xEE).U8(0x00);  // stale bytes after the end

  std::string error;
  const auto data = GameDataFormat::Read(m.b, &error);
  ASSERT_TRUE(data) << error;
  EXPECT_TRUE(data->isSetupRemoteConfig);
  EXPECT_EQ(data->typeMap, -1);
  ASSERT_EQ(data->stages.size(), 3u);
  EXPECT_EQ(data->stages[0], data->stages[2]) << "one stage object listed twice is one record";
  const StageData& a = *data->stages[0];
  EXPECT_EQ(a.name, "Level_A");
  EXPECT_EQ(a.id, "Level_A");
  EXPECT_EQ(a.background, "bg_late");
  EXPECT_EQ(a.level, 7);
  EXPECT_EQ(a.unlockType, lumora::UnlockType::Gem);
  EXPECT_TRUE(a.isUnlocked);
  EXPECT_EQ(a.unlockPrice, 1) << "members the file lacks keep their defaults";
  EXPECT_EQ(a.saveStep, (std::vector<StageStepData>{{4, 33}}));
  const StageData& b = *data->stages[1];
  EXPECT_EQ(b.name, "Level_B");
  EXPECT_EQ(b.id, "x");
  EXPECT_FALSE(b.background.has_value());
  EXPECT_EQ(b.level, 8);
  EXPECT_EQ(b.unlockType, lumora::UnlockType::Ads);
  EXPECT_FALSE(b.saveStep.has_value());
}

TEST(GameDataFormat, WrongObjectsInMembersAreRefusedWithAReason) {
  const std::vector<Message::Member> stage = {{"name", 1}, {"unlockType", 4, 0, "UnlockType"}};
  // A message whose one stage has `name` and `unlockType` as given by `fill`.
  auto build = [&](const std::function<void(Message&)>& fill) {
    Message m;
    m.Header(1).Library(2, "L");
    m.Class(1, "GameData", {{"stages", 3, 0, kStageList}}).Ref(3);
    m.Class(3, kStageList, {{"_items", 4, 0, "StageData[]"}, {"_size", 0, 8}}, true).Ref(4).I32(1);
    m.Array(4, 1, "StageData").Ref(5);
    m.Class(5, "StageData", stage);
    fill(m);
    return m.End().b;
  };
  struct Case {
    const char* what;
    std::function<void(Message&)> fill;
    const char* error;
  };
  const Case cases[] = {
      {"name never defined", [](Message& m) { m.Ref(77).Enum(-6, "UnlockType", 1); },
       "StageData.name refers to object 77, which the file never defines"},
      {"name is an array", [](Message& m) { m.Ref(4).Enum(-6, "UnlockType", 1); }, "StageData.name is not a string"},
      {"name defined later as an array", [](Message& m) { m.Ref(8).Enum(-6, "UnlockType", 1).Array(8, 0, "X"); },
       "StageData.name is not a string"},
      {"unlockType is a string", [](Message& m) { m.Str(9, "n").Ref(9); },
       "StageData.unlockType is not an enumeration value"},
      {"unlockType is a class without value__", [](Message& m) { m.Str(9, "n").Ref(1); },
       "StageData.unlockType has no value__"},
      {"an id used twice", [](Message& m) { m.Str(4, "n").Enum(-6, "UnlockType", 1); }, "object 4 is defined twice"},
      {"a second header", [](Message& m) { m.Header(1); }, "a second serialization header"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(GameDataFormat::Read(build(c.fill), &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
  std::string error;
  EXPECT_TRUE(GameDataFormat::Read(build([](Message& m) { m.Str(9, "n").Enum(-6, "UnlockType", 1); }), &error))
      << "the well-formed shape reads: " << error;
}
