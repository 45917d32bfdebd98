// The save file's binary format: the reference files BinaryFormatter wrote, our own writer,
// and damaged or hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>

#include "data/GameDataFormat.h"
#include "data/Utf8Text.h"
#include "support/EngineFixture.h"
#include "support/SaveVectors.h"

using lumora::GameData;
using lumora::GameDataFormat;
using lumora::StageData;
using lumora::StageStepData;

namespace {

using testing_support::SaveVectors;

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

// Covers the states that are easily confused. Backgrounds: empty for stage 0, absent for 1 and 3,
// filled for 2 and 4. Saved steps: filled for stage 2, an empty list for 3, the record's default
// for the others.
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
  // Characters that JSON has to escape, and UTF-8 sequences of two, three and four bytes.
  g.stages[1]->description = "quotes \" backslash \\ tab \t newline \n é カ 😀";
  return g;
}

}  // namespace

TEST(GameDataFormat, ReadsEveryReferenceFileAsTheReferenceToolDoes) {
  // Each scenario is a pair: the .gd file is read, and its canonical text must equal the .json
  // file byte for byte.
  for (const char* name : testing_support::kSaveScenarios) {
    const auto bytes = ReadBytes(SaveVectors() / (std::string(name) + ".gd"));
    ASSERT_FALSE(bytes.empty()) << name;
    std::string error;
    const auto data = GameDataFormat::Read(bytes, &error);
    ASSERT_TRUE(data) << name << ": " << error;
    EXPECT_EQ(GameDataFormat::ToCanonicalJson(*data), ReadText(SaveVectors() / (std::string(name) + ".json"))) << name;
  }
}

TEST(GameDataFormat, WhatItWritesReadsBackTheSame) {
  const GameData g = SampleGraph();
  const auto bytes = GameDataFormat::Write(g);
  std::string error;
  const auto back = GameDataFormat::Read(bytes, &error);
  ASSERT_TRUE(back) << error;
  // The canonical text compares the whole graph at once. The checks below name the cases where
  // null and empty could be swapped.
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
  // Stage 2 has the same text, "Level_3", as name and id. Finding it only once therefore also
  // shows that the id is written as a reference to the name's string.
  const std::string name = g.stages[2]->name;
  size_t written = 0;
  // Searches on from one byte after the start of each match, so no occurrence is skipped.
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), name.begin(), name.end())) != bytes.end(); ++it) ++written;
  EXPECT_EQ(written, 1u) << "its record, with its name, is written once";
  std::string error;
  const auto back = GameDataFormat::Read(bytes, &error);
  ASSERT_TRUE(back) << error;
  // 5 stages and 3 added slots make 8, and the null one is dropped, which leaves 7. The repeated
  // stages move up to places 5 and 6.
  ASSERT_EQ(back->stages.size(), 7u);
  // Compares pointers: both places must share one object, so that a change through one is seen
  // through the other.
  EXPECT_EQ(back->stages[5], back->stages[2]);
  EXPECT_EQ(back->stages[6], back->stages[0]);
  EXPECT_EQ(*back->stages[5], *g.stages[2]);
}

TEST(GameDataFormat, CanonicalJsonRoundTripsThroughFromJson) {
  for (const char* name : {"typical", "unicode", "capacity"}) {
    const std::string json = ReadText(SaveVectors() / (std::string(name) + ".json"));
    std::string error;
    const auto data = GameDataFormat::FromJson(json, &error);
    ASSERT_TRUE(data) << name << ": " << error;
    EXPECT_EQ(GameDataFormat::ToCanonicalJson(*data), json) << name;
  }
}

TEST(GameDataFormat, FromJsonTakesAnyJsonOfTheShape) {
  const std::string text = "\n { \"extra\" : {\"deep\":[1,{\"x\":\"]}\\\"\"}]}, \"stages\":[{\"name\":\"old\"}],\n"
                           " \"st\\u0061ges\" : [ {\"saveStep\":null,\"level\":2,\"na\\u006de\":\"Level_\\u00e9\","
                           "\"unknown\":[[]],\"background\":null}, null, {\"saveStep\":[{\"step\":33,\"index\":4}]} ],"
                           " \"typeMap\" : 7 , \"isSetupRemoteConfig\":true } \n";
  std::string error;
  const auto data = GameDataFormat::FromJson(text, &error);
  ASSERT_TRUE(data) << error;
  EXPECT_EQ(data->typeMap, 7);
  EXPECT_TRUE(data->isSetupRemoteConfig);
  ASSERT_EQ(data->stages.size(), 3u) << "the last of two equal keys counts";
  EXPECT_EQ(data->stages[0]->name, "Level_\xC3\xA9");
  EXPECT_EQ(data->stages[0]->level, 2);
  EXPECT_FALSE(data->stages[0]->background);
  EXPECT_FALSE(data->stages[1]) << "null is an empty slot, as the canonical text prints one";
  // A step is written {index, step} in C++, while the text gives the step first, so this also
  // checks that values are matched by key.
  EXPECT_EQ(data->stages[2]->saveStep, (std::vector<StageStepData>{{4, 33}}));
  EXPECT_EQ(data->stages[2]->unlockPrice, 1) << "missing keys keep the record's defaults";
}

TEST(GameDataFormat, FromJsonNamesTheBadPlace) {
  struct Case {
    const char* json;
    const char* error;
  };
  // An error names its place as a path counted from zero, so /stages/0/level is the level of the
  // first stage. -2147483649 is one below the smallest 32-bit integer. 1.5 and 1e400 are valid
  // JSON numbers and are refused only because an integer is wanted.
  const Case cases[] = {
      {"not json", "not valid JSON"},
      {"[]", "expected an object"},
      {R"({"stages":[{"level":"one"}]})", "/stages/0/level: expected an integer"},
      {R"({"stages":[{"saveStep":[{"step":true}]}]})", "/stages/0/saveStep/0/step: expected an integer"},
      {R"({"typeMap":99999999999})", "/typeMap: out of 32-bit range"},
      {R"({"typeMap":-2147483649})", "/typeMap: out of 32-bit range"},
      {R"({"typeMap":1e400})", "/typeMap: expected an integer"},
      {R"({"typeMap":1.5})", "/typeMap: expected an integer"},
      {R"({"typeMap":null})", "/typeMap: null is not allowed here"},
      {R"({"stages":[{"name":nul}]})", "not valid JSON"},
      {R"({"stages":[{"background":5}]})", "/stages/0/background: expected a string or null"},
      {R"({"stages":[{"isUnlocked":1}]})", "/stages/0/isUnlocked: expected true or false"},
      {R"({"stages":[{"saveStep":[5]}]})", "/stages/0/saveStep/0: expected an object"},
      {"{\"stages\":[{\"name\":\"\xff\"}]}", "not valid JSON"},
      {R"({"stages":[)", "not valid JSON"},
      {R"({"stages":[]} x)", "not valid JSON"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(GameDataFormat::FromJson(c.json, &error)) << c.json;
    // Only a part of the message is looked for, so the wording around it may change.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " -> " << error;
  }
}

TEST(GameDataFormat, EveryTruncationFailsCleanly) {
  const auto bytes = ReadBytes(SaveVectors() / "typical.gd");
  for (size_t n = 0; n + 1 < bytes.size(); ++n) {
    std::string error;
    EXPECT_FALSE(GameDataFormat::Read(std::span(bytes.data(), n), &error)) << n;
    // A refusal without a reason would leave the caller nothing to report.
    EXPECT_FALSE(error.empty()) << n;
  }
}

TEST(GameDataFormat, RandomDamageNeverCrashesOrHangs) {
  const auto original = ReadBytes(SaveVectors() / "typical.gd");
  // The fixed seed gives the same damage on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    auto bytes = original;
    // One to four bytes are overwritten. A place may be hit twice or get its old value back, and
    // damage inside a text may still read well, so a round is allowed to succeed. Only a refusal
    // has to give a reason.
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
  // Header, then library 2 ("L").
  auto header = [] {
    // The header record 0x00 with root id 1, then -1, 1 and 0 as 32-bit values, low byte first.
    // After it comes record 0x0C, which defines library 2 with a name of length 1.
    return std::vector<uint8_t>{0x00, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0, 0x0C, 2, 0, 0, 0, 1, 'L'};
  };
  // Appends the low byte first: 7 becomes 07 00 00 00, and -1 becomes four ff bytes.
  auto i32 = [](std::vector<uint8_t>& v, int32_t x) {
    for (int k = 0; k < 4; ++k) v.push_back(static_cast<uint8_t>((static_cast<uint32_t>(x) >> (8 * k)) & 0xff));
  };
  auto lps = [](std::vector<uint8_t>& v, const std::string& s) {
    // The format's length prefix uses the top bit of a byte to say that another one follows, so
    // this single byte only does for strings under 128 bytes.
    v.push_back(static_cast<uint8_t>(s.size()));
    v.insert(v.end(), s.begin(), s.end());
  };
  // GameData whose `stages` member (typed Object) points at `target`.
  auto root = [&](std::vector<uint8_t>& v, int32_t target) {
    // Record 0x05 describes a class and holds its first object: id, name, member count, member
    // names, member types, library, then the values. The only value here is record 0x09, a
    // reference to `target`.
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
    // Nothing in the message has id 7, which can only be known once the end is reached, since
    // objects may stand after the references to them.
    root(v, 7);
    v.push_back(0x0B);
    cases.push_back({"dangling reference", v, "never defines"});
  }
  {
    auto v = header();
    // Id 1 exists, but it is the GameData itself. The reference resolves and has to be refused for
    // its type.
    root(v, 1);
    v.push_back(0x0B);
    cases.push_back({"root refers to itself", v, "not List<StageData>"});
  }
  {
    auto v = header();
    // A string record takes id 1, the id the header names as the root.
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
    // One record fills all the slots with nulls in five bytes, so the array is complete in form.
    // The reader must come to the type error without making room for two billion slots.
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
    // 1 << 30 elements of type 8, which are 32-bit integers, would need 4 GiB, and only one byte
    // follows the array's record.
    i32(v, 1 << 30);
    v.push_back(8);
    v.push_back(0x0B);
    cases.push_back({"primitive array past the end", v, "longer than the rest of the file"});
  }
  {
    auto v = header();
    root(v, 3);
    // Each array has a single slot and the next array stands in it, with ids 3 to 102. A reader
    // that calls itself for each level needs a limit so that a file cannot use up its stack.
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
    // Each byte gives seven bits of the length, so these five make 35 one bits, or 34359738367,
    // more than a 32-bit length can hold.
    v.push_back(0xff);  // length prefix that never ends
    v.push_back(0xff);
    v.push_back(0xff);
    v.push_back(0xff);
    v.push_back(0x7f);
    cases.push_back({"string length overflow", v, "out of range"});
  }
  {
    auto v = header();
    // Object 3 is missing as well, but the error expected is the one about the message that stops
    // too early.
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
  // The slot's object is checked for its type, so the reader refuses the list as a stage instead
  // of following the circle.
  EXPECT_NE(error.find("not StageData"), std::string::npos) << error;
}

namespace {

// Builds messages by hand, record by record, for shapes BinaryFormatter never writes but a
// reader must still take (or refuse) correctly.
struct Message {
  // The methods append to this and return the message, so the order in which calls are chained is
  // the order of the bytes in the file.
  std::vector<uint8_t> b;
  struct Member {
    // `p` matters only for type 0 and `c` only for types 3 and 4. Class() writes them for no other
    // type.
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
  // Low byte first, like I32().
  Message& I16(int16_t v) { return U8(static_cast<uint8_t>(v & 0xff)).U8(static_cast<uint8_t>((v >> 8) & 0xff)); }
  Message& Lps(const std::string& s) {
    b.push_back(static_cast<uint8_t>(s.size()));  // short strings only
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // The given id is the object the reader has to start from. The other three values are the same
  // in every message built here.
  Message& Header(int32_t root) { return U8(0x00).I32(root).I32(-1).I32(1).I32(0); }
  Message& Library(int32_t id, const std::string& name) { return U8(0x0C).I32(id).Lps(name); }
  // Writes the description only, and the caller appends the values in member order. The format
  // groups its parts: all names, then all types, then the details of those types that need some,
  // hence three loops. Library 2 is built in, for class members and for the class itself, so a
  // message has to define it. A system class names no library of its own.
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
  // A further object of a class already described by object `meta`. Names and types are not
  // repeated, and the values follow at once.
  Message& WithId(int32_t id, int32_t meta) { return U8(0x01).I32(id).I32(meta); }
  Message& Str(int32_t id, const std::string& s) { return U8(0x06).I32(id).Lps(s); }
  Message& Ref(int32_t id) { return U8(0x09).I32(id); }
  Message& Null() { return U8(0x0A); }
  // A run of nulls in one record: it fills `n` slots of the array, not one.
  Message& Nulls(uint8_t n) { return U8(0x0D).U8(n); }
  // An array of one dimension with elements of a class from library 2. The caller has to append
  // records that fill exactly `length` slots.
  Message& Array(int32_t id, int32_t length, const std::string& element) {
    return U8(0x07).I32(id).U8(0).I32(1).I32(length).U8(4).Lps(element).I32(2);
  }
  // The format has no enumeration record: such a value is an object of a class whose single
  // member, value__, holds the number.
  Message& Enum(int32_t id, const std::string& type, int32_t value) {
    return Class(id, type, {{"value__", 0, 8}}).I32(value);
  }
  Message& End() { return U8(0x0B); }
};

// Assembly and version are foreign, and one element type has a namespace while the other has none.
// Types have to be recognised by their simple names.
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
  // The count comes before the items here, and the array has 5 slots for 3 stages, as a list keeps
  // spare room. Only the first `_size` slots are stages.
  m.Library(7, "Third").Class(3, kStageList, {{"_size", 0, 8}, {"_version", 0, 8}, {"_items", 4, 0, "StageData[]"}}, true)
      .I32(3)
      .I32(3)
      .Ref(4);
  // Two stages by reference (an id beyond the dense range, a negative one), the first listed
  // twice, then the empty slots past the count.
  m.Array(4, 5, "StageData").Ref(1000000).Ref(-7).Ref(1000000).Nulls(2);
  // The values below have to follow this order. `level` is a 16-bit integer here and a 32-bit one
  // in other tests, and `unknownInt` has to be read past at its right width.
  const std::vector<Message::Member> stage = {
      {"background", 1}, {"name", 1}, {"unknownInt", 0, 8}, {"level", 0, 7},
      {"unlockType", 4, 0, "UnlockType"}, {"saveStep", 3, 0, kStepList}, {"id", 1}, {"isUnlocked", 0, 1}};
  // The values in member order: a background found later as object 90, the name, 123 to be
  // skipped, level 7, an unlock type found later, the list of steps, an id that shares the name's
  // string, and true for isUnlocked.
  m.Class(1000000, "Game.StageData", stage)
      .Ref(90)  // a string written further down
      .Str(91, "Level_A")
      .I32(123)
      .I16(7)
      .Ref(-95)  // an enumeration value written further down
      .Ref(20)
      .Ref(91)
      .U8(1);
  // The second stage reuses the description of the first. Its background is null and its level 8.
  m.WithId(-7, 1000000).Null().Str(92, "Level_B").I32(0).I16(8);
  // Goes on with the second stage: its unlock type stands inline with value 3, it has no saved
  // steps, and its id is object -91, the "x" from the root. A reader that dropped the sign would
  // find "Level_A" instead.
  m.Enum(-96, "UnlockType", 3).Null().Ref(-91).U8(0);
  // Resolves what the first stage left open. Object -95 borrows its class from -96, which belongs
  // to the second stage, and holds 2, the value expected as Gem.
  m.Str(90, "bg_late").WithId(-95, -96).I32(2);
  m.Class(20, kStepList, {{"_items", 4, 0, "StageStepData[]"}, {"_size", 0, 8}, {"_version", 0, 8}}, true)
      .Ref(21)
      .I32(1)
      .I32(1);
  // The step itself stands inline in its array, after a library record.
  m.Array(21, 1, "StageStepData").Library(30, "Steps");
  // The step comes before the index here, 33 and then 4, and still has to be read as {4, 33}.
  m.Class(22, "StageStepData", {{"step", 4, 0, "MakeupStep"}, {"index", 0, 8}}).Enum(-23, "MakeupStep", 33).I32(4);
  m.End().U8(0xEE).U8(0x00);  // stale bytes after the end

  std::string error;
  const auto data = GameDataFormat::Read(m.b, &error);
  ASSERT_TRUE(data) << error;
  EXPECT_TRUE(data->isSetupRemoteConfig);
  EXPECT_EQ(data->typeMap, -1);
  ASSERT_EQ(data->stages.size(), 3u);
  // Compares pointers, not contents.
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
    // `fill` has to write exactly two values, name and then unlockType, as `stage` lists them.
    // Whatever it writes after those stands at the top level of the message.
    fill(m);
    return m.End().b;
  };
  struct Case {
    const char* what;
    std::function<void(Message&)> fill;
    const char* error;
  };
  // The cases lean on ids from the frame above: 4 is the array of stages and 1 the root object,
  // which exists but has no value__. In the third case object 8 is unknown when the name refers to
  // it and turns out to be an array only later.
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
  // The same frame with proper values has to read, which shows that the refusals above come from
  // the values filled in and not from the frame.
  std::string error;
  EXPECT_TRUE(GameDataFormat::Read(build([](Message& m) { m.Str(9, "n").Enum(-6, "UnlockType", 1); }), &error))
      << "the well-formed shape reads: " << error;
}

// Strings with bytes that are not UTF-8 come out as .NET decodes them, so a dump is always valid
// JSON that `save write` takes back. (The table is what Mono's UTF8Encoding gives.)
TEST(GameDataFormat, InvalidUtf8InStringsIsDecodedAsDotNetDoes) {
  struct Case {
    std::string bytes, decoded;
  };
  const std::string R = "\xEF\xBF\xBD";  // U+FFFD
  // Some literals are split, as in "\x80" "A", because a hex escape takes all the hex digits that
  // follow: "\x80A" would be one escape and not two characters.
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"\xC3", R},
      {"\xC3(", R + "("},
      {"\xF0\x9F\x98(", R + "("},            // cut short: one for the whole prefix
      {"\xE0\x80\x80" "A", R + R + "A"},     // overlong: lead and second byte together, then one
      {"\xED\xA0\x80" "A", R + R + "A"},     // a surrogate
      {"\xF4\x90\x80\x80", R + R + R},        // past U+10FFFF
      {"\xC0\x80", R + R},
      {"\xF8\x88\x80\x80\x80", R + R + R + R + R},
      {"\x80\x80" "abcdefghij", R + R + "abcdefghij"},
      {"abcdefgh\xFF", "abcdefgh" + R},
      {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},      // U+FFFF is a character
      {"\xE0\x80\xE0\xA0\x80", R + "\xE0\xA0\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(lumora::DecodeUtf8AsDotNet(c.bytes), c.decoded) << c.bytes;

  // The same decoding seen through a whole save: broken bytes put into three different texts come
  // back replaced after a write and a read.
  GameData g = SampleGraph();
  g.stages[0]->name = "Level_\xFF";
  g.stages[1]->background = "bg_\xC3";
  g.stages[2]->description = "\xED\xA0\x80 x";
  const auto back = GameDataFormat::Read(GameDataFormat::Write(g));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->stages[0]->name, "Level_" + R);
  EXPECT_EQ(back->stages[1]->background, "bg_" + R);
  // The three bytes of a surrogate give two replacement characters, as in the table, and the text
  // after them is kept.
  EXPECT_EQ(back->stages[2]->description, R + R + " x");
  const std::string json = GameDataFormat::ToCanonicalJson(*back);
  EXPECT_TRUE(lumora::IsValidUtf8(json));
  std::string error;
  EXPECT_TRUE(GameDataFormat::FromJson(json, &error)) << "the dump is JSON the tool takes back: " << error;
}

namespace {

// One stage, read through a message whose root carries an extra member `extra` written by
// `fill` (a record of any kind the game does not read).
std::vector<uint8_t> WithExtraMember(const std::function<void(Message&)>& fill, uint8_t extraType = 2) {
  // The extra member comes before the stages, so the reader has to get past it by exactly its own
  // length. One byte too many or too few and the rest would not read. Ids 1 and 3 to 6 and library
  // 2 are taken, so `fill` numbers its own objects from 40.
  Message m;
  m.Header(1).Library(2, "L");
  m.Class(1, "GameData", {{"extra", extraType}, {"stages", 3, 0, kStageList}});
  fill(m);
  m.Ref(3);
  m.Class(3, kStageList, {{"_items", 4, 0, "StageData[]"}, {"_size", 0, 8}}, true).Ref(4).I32(1);
  m.Array(4, 1, "StageData").Ref(5);
  m.Class(5, "StageData", {{"name", 1}}).Str(6, "Level_1");
  return m.End().b;
}

}  // namespace

// Files from other writers: every record kind the format has is read past where the game does
// not need it, and nothing a file refers to may be missing.
TEST(GameDataFormat, EveryRecordKindIsReadPastAndNothingReferredToMayBeMissing) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;  // nullptr: reads, with the one stage
  };
  // Writes only the head of the array: kind, rank, one length for each dimension, the lower bounds
  // if the kind has them, and the element type. The caller has to append records for all the
  // slots.
  auto rectangular = [](Message& m, uint8_t kind, std::vector<int32_t> lengths, bool bounds) {
    m.U8(0x07).I32(40).U8(kind).I32(static_cast<int32_t>(lengths.size()));
    for (int32_t n : lengths) m.I32(n);
    if (bounds)
      for (size_t k = 0; k < lengths.size(); ++k) m.I32(-1);
    m.U8(1);  // strings
  };
  std::vector<Case> cases = {
      {"a 2x3 rectangular array",
       WithExtraMember([&](Message& m) {
         rectangular(m, 2, {2, 3}, false);
         // 2 * 3 = 6 slots: a string, a null, a reference to the stage's name further down, and a
         // run of three nulls.
         m.Str(41, "a").Null().Ref(6).Nulls(3);
       }),
       nullptr},
      {"a rectangular array with lower bounds, all null",
       WithExtraMember([&](Message& m) {
         rectangular(m, 5, {4, 4, 4}, true);
         // 4 * 4 * 4 = 64 slots, filled by a single record.
         m.U8(0x0E).I32(64);
       }),
       nullptr},
      {"a single array with a lower bound", WithExtraMember([&](Message& m) {
         rectangular(m, 3, {2}, true);
         m.Null().Null();
       }),
       nullptr},
      {"a jagged array of arrays", WithExtraMember([&](Message& m) {
         m.U8(0x07).I32(40).U8(1).I32(1).I32(2).U8(6);  // elements: string arrays
         // The first of the outer array's two slots holds a string array of length 1 with "x" in
         // it. The null after that is the outer array's second slot.
         m.U8(0x11).I32(41).I32(1).Str(42, "x").Null();
       }),
       nullptr},
      {"a class without member types (numbers as typed primitives)", WithExtraMember([](Message& m) {
         // Record 0x03 gives the member names but no types, so each value has to bring its own
         // record. The number 5 comes as record 0x08 with type 8 in front.
         m.U8(0x03).I32(40).Lps("Other.Thing").I32(2).Lps("a").Lps("b").I32(2);
         m.U8(0x08).U8(8).I32(5).Str(41, "text");
       }),
       nullptr},
      {"a system class without member types, and one more of it", WithExtraMember([](Message& m) {
         // The same for a system class, which names no library. The value is a boolean with its
         // type in front.
         m.U8(0x02).I32(40).Lps("System.Thing").I32(1).Lps("v").U8(0x08).U8(1).U8(1);
       }),
       nullptr},
      {"a primitive array of doubles", WithExtraMember([](Message& m) {
         // Two doubles take 16 bytes, written here as four 32-bit zeros. The reader has to know
         // the width of each primitive type to skip them.
         m.U8(0x0F).I32(40).I32(2).U8(6).I32(0).I32(0).I32(0).I32(0);
       }),
       nullptr},
      {"a 3-d array as a list's _items", {}, "GameData.stages._items is not a one-dimensional array"},
      {"a class naming an undefined library", WithExtraMember([](Message& m) {
         m.U8(0x05).I32(40).Lps("Other.Thing").I32(0).I32(9);
       }),
       "class Other.Thing names library 9, which the file never defines"},
      {"a member type naming an undefined library", WithExtraMember([](Message& m) {
         m.Class(40, "Other.Thing", {{"e", 4, 0, "Other.Enum"}}).Null();
         // The message ends with two library ids of 4 bytes each and a null of 1 byte. Nine back
         // from the end is therefore the low byte of the member type's library, which changes from
         // 2 to 8.
         m.b[m.b.size() - 9] = 8;  // the member type's library (then the class's, then a null)
       }),
       "type Other.Enum names library 8, which the file never defines"},
      {"a reference nobody reads, to an object never defined", WithExtraMember([](Message& m) { m.Ref(77); }),
       "points to object 77, which the file never defines"},
      {"an object of an undescribed class", WithExtraMember([](Message& m) { m.WithId(40, 39); }),
       "object 40 refers to undescribed class 39"},
      {"an unknown primitive kind", WithExtraMember([](Message& m) { m.U8(0x08).U8(4); }), "unknown primitive type 4"},
      {"an unknown array kind", WithExtraMember([](Message& m) { m.U8(0x07).I32(40).U8(6).I32(1); }),
       "unknown array kind 6"},
      {"a rank too high", WithExtraMember([](Message& m) { m.U8(0x07).I32(40).U8(2).I32(33); }),
       "cannot have rank 33"},
      {"more elements than an array can hold", WithExtraMember([&](Message& m) {
         // 65536 * 65536 is 4294967296, which would wrap round to 0 in 32 bits, so the product has
         // to be checked before it is used as a slot count.
         rectangular(m, 2, {65536, 65536}, false);
       }),
       "more than 2147483647 elements"},
      {"a library defined twice", WithExtraMember([](Message& m) { m.Library(2, "again").Null(); }),
       "library 2 is defined twice"},
  };
  {
    Message m;
    m.Header(1).Library(2, "L");
    m.Class(1, "GameData", {{"stages", 3, 0, kStageList}}).Ref(3);
    m.Class(3, kStageList, {{"_items", 2}, {"_size", 0, 8}}, true);
    // An array of rank 3 with lengths 1, 1 and 1. It has the one slot that `_size` asks for, so
    // nothing but its shape is wrong.
    m.U8(0x07).I32(4).U8(2).I32(3).I32(1).I32(1).I32(1).U8(2).Ref(5).I32(1);
    m.Class(5, "StageData", {{"name", 1}}).Str(6, "Level_1");
    // Fills in the 3-d case, which stands in the table without bytes. A case inserted before it
    // shifts this index.
    cases[7].bytes = m.End().b;
  }
  {
    // A remoting call and return before the graph: read past at the top level.
    Message m;
    m.Header(1);
    // The values carry a type byte, 18 for strings and 8 for 32-bit integers. After the method,
    // type and context come two arguments, 7 and "s".
    m.U8(0x15).I32(0x2 | 0x20).U8(18).Lps("Method").U8(18).Lps("Type").U8(18).Lps("ctx").I32(2).U8(8).I32(7).U8(18).Lps("s");
    m.U8(0x16).I32(0x800).U8(1).U8(1);
    m.Library(2, "L");
    m.Class(1, "GameData", {{"stages", 3, 0, kStageList}}).Ref(3);
    m.Class(3, kStageList, {{"_items", 4, 0, "StageData[]"}, {"_size", 0, 8}}, true).Ref(4).I32(1);
    m.Array(4, 1, "StageData").Ref(5);
    m.Class(5, "StageData", {{"name", 1}}).Str(6, "Level_1");
    cases.push_back({"a method call and return", m.End().b, nullptr});
  }
  for (const Case& c : cases) {
    std::string error;
    const auto data = GameDataFormat::Read(c.bytes, &error);
    // No expected error means that the file has to read and yield its stage, so whatever was
    // skipped left the reader at the right place.
    if (!c.error) {
      ASSERT_TRUE(data) << c.what << ": " << error;
      ASSERT_EQ(data->stages.size(), 1u) << c.what;
      EXPECT_EQ(data->stages[0]->name, "Level_1") << c.what;
    } else {
      EXPECT_FALSE(data) << c.what;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
  }
}

// A member the game does not read may hold records of the game's own classes; the tables they
// are kept in grow meanwhile, and the members after it still land in their own record.
TEST(GameDataFormat, RecordsNestedInAnUnreadMemberLeaveTheMembersAfterItInPlace) {
  Message m;
  m.Header(1).Library(2, "L");
  m.Class(1, "GameData", {{"stages", 3, 0, kStageList}}).Ref(3);
  m.Class(3, kStageList, {{"_items", 4, 0, "StageData[]"}, {"_size", 0, 8}}, true).Ref(4).I32(1);
  m.Array(4, 1, "StageData").Ref(5);
  m.Class(5, "StageData", {{"saveStep", 3, 0, kStepList}, {"level", 0, 8}}).Ref(20).I32(3);
  m.Class(20, kStepList, {{"_items", 4, 0, "StageStepData[]"}, {"_size", 0, 8}}, true).Ref(21).I32(1);
  m.Array(21, 1, "StageStepData").Ref(22);
  // `extra` comes first, so the 24 nested steps are read while the outer step is still waiting for
  // its own index and step.
  m.Class(22, "StageStepData", {{"extra", 2}, {"index", 0, 8}, {"step", 4, 0, "MakeupStep"}});
  m.U8(0x10).I32(30).I32(24);  // `extra`: an array of 24 more steps, written inline
  for (int k = 0; k < 24; ++k) {
    m.WithId(31 + k, 22).Null().I32(100 + k);
    // The first nested step describes the enumeration class as object -100. The other 23 refer to
    // it and take ids -101 to -123.
    if (k == 0) m.Enum(-100, "MakeupStep", 5);
    else m.WithId(-100 - k, -100).I32(5);
  }
  // The outer step's own values, 4 and 33. A reader that kept the address of its record while the
  // table grew would write them to the wrong place.
  m.I32(4).WithId(-200, -100).I32(33);
  std::string error;
  const auto data = GameDataFormat::Read(m.End().b, &error);
  ASSERT_TRUE(data) << error;
  ASSERT_EQ(data->stages.size(), 1u);
  EXPECT_EQ(data->stages[0]->level, 3);
  // Only the outer step is in the list. The nested ones, with indexes from 100 up, must not
  // appear.
  EXPECT_EQ(data->stages[0]->saveStep, (std::vector<StageStepData>{{4, 33}}));
}

// Enough stages for the reader's largest blocks and tables (which live in mappings of their
// own), with names of every short length, some not ASCII and some not UTF-8.
TEST(GameDataFormat, ALargeGraphReadsBackTheSameAndEachStageOutlivesTheRest) {
  GameData g;
  GameData expected;
  for (int i = 0; i < 20000; ++i) {
    auto s = std::make_shared<StageData>();
    // Lengths run from 0 to 18. In each later group of three, the second name gets a two-byte é
    // and the third a byte that is not UTF-8, at places that move along with i.
    std::string name(static_cast<size_t>(i % 19), 'n');
    if (i % 3 == 1 && !name.empty()) name.replace(static_cast<size_t>(i) % name.size(), 1, "\xC3\xA9");
    if (i % 3 == 2 && !name.empty()) name[static_cast<size_t>(i) % name.size()] = '\xFF';
    s->name = name;
    s->id = "stage_" + std::to_string(i);
    s->index = i;
    s->level = i + 1;
    s->isUnlocked = i % 2 == 0;
    s->unlockType = static_cast<lumora::UnlockType>(i % 5);
    s->background = "bg_" + std::to_string(i % 10);
    if (i % 4 != 3) s->saveStep = std::vector<StageStepData>{{0, i % 34}, {1, (i + 1) % 34}};
    g.stages.push_back(s);
    // A copy of its own, because the name read back differs from the one written: broken bytes
    // come back as replacement characters.
    auto e = std::make_shared<StageData>(*s);
    e->name = lumora::DecodeUtf8AsDotNet(name);
    expected.stages.push_back(e);
  }
  std::string error;
  auto back = GameDataFormat::Read(GameDataFormat::Write(g), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(GameDataFormat::ToCanonicalJson(*back), GameDataFormat::ToCanonicalJson(expected));
  // One stage is held on its own while the graph is let go. It has to keep alive whatever memory
  // its texts and steps lie in.
  const std::shared_ptr<StageData> last = back->stages.back();
  back.reset();
  EXPECT_EQ(*last, *expected.stages.back());
}

// Stages far smaller in the file than the reader guesses from its size (no saved steps, short
// names) overflow the first block into the next ones: every stage still reads back in order, and
// one from a later block outlives the graph.
TEST(GameDataFormat, StagesBeyondTheGuessedCountReadBackInOrder) {
  GameData g;
  for (int i = 0; i < 5000; ++i) {
    auto s = std::make_shared<StageData>();
    // Names of one digit keep the stages small. The last one is "1", since 4999 = 714 * 7 + 1.
    s->name = std::to_string(i % 7);
    s->level = i;
    s->saveStep.reset();
    g.stages.push_back(s);
  }
  const auto bytes = GameDataFormat::Write(g);
  // Guards the premise of the test: 5000 stages have to fit in less than 500000 bytes. Should the
  // format grow, this fails instead of letting the test quietly check something else.
  ASSERT_LT(bytes.size(), g.stages.size() * 100) << "the stages are meant to be dense";
  std::string error;
  auto back = GameDataFormat::Read(bytes, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(GameDataFormat::ToCanonicalJson(*back), GameDataFormat::ToCanonicalJson(g));
  const std::shared_ptr<StageData> last = back->stages.back();
  back.reset();
  EXPECT_EQ(last->level, 4999);
  EXPECT_EQ(last->name, "1");
}

// The writer takes a shorter way when no stage can be listed twice (the list's stages lie in
// memory in the order listed, or each is owned by its slot alone): the file is the same byte for
// byte either way. Some stages carry long texts, so the output outgrows the room first reserved
// for it.
TEST(GameDataFormat, TheFileDoesNotDependOnWhereTheStagesLieInMemory) {
  constexpr int kStages = 3000;
  // Depends on the index alone, so both graphs get equal stages although it is called anew for
  // each.
  auto make = [](int i) {
    auto s = std::make_shared<StageData>();
    s->name = "Level_" + std::to_string(i % 40);
    s->id = "stage_" + std::to_string(i);
    s->level = i;
    s->unlockType = static_cast<lumora::UnlockType>(i % 5);
    if (i % 3) s->background = "bg_" + std::to_string(i % 7);
    // Every 97th stage gets a text of 5000 characters or more. These 31 stages alone make over
    // 155000 bytes.
    if (i % 97 == 0) s->description = std::string(5000 + i, 'd');
    if (i % 5 == 1) s->saveStep.emplace();
    if (i % 5 >= 2) s->saveStep = std::vector<StageStepData>(static_cast<size_t>(i % 11), {i, i % 34});
    return s;
  };
  // Single gaps at 7, 57, 107 and so on, and one long gap of 300 slots, since a writer may put
  // runs of nulls into different records by their length.
  auto isEmptySlot = [](int i) { return i % 50 == 7 || (i >= 1000 && i < 1300); };
  // The same stages listed in the same order, lying in memory in that order or in the reverse.
  auto graph = [&](bool ascending) {
    // All the objects are allocated first and their pointers sorted by address. The contents are
    // then copied into them in list order, which sets the memory order without relying on the
    // allocator.
    std::vector<std::shared_ptr<StageData>> objects(kStages);
    for (auto& o : objects) o = std::make_shared<StageData>();
    std::sort(objects.begin(), objects.end(), [&](const auto& a, const auto& b) {
      return ascending ? a.get() < b.get() : a.get() > b.get();
    });
    GameData g;
    g.stages.resize(kStages);
    for (int i = 0; i < kStages; ++i) {
      if (isEmptySlot(i)) continue;
      *objects[static_cast<size_t>(i)] = *make(i);
      g.stages[static_cast<size_t>(i)] = objects[static_cast<size_t>(i)];
    }
    // `objects` goes away here, which leaves each stage owned by its slot in the list alone, as
    // the first comparison needs.
    return g;
  };
  const GameData inOrder = graph(true);
  const GameData reversed = graph(false);

  const auto bytes = GameDataFormat::Write(inOrder);
  EXPECT_TRUE(GameDataFormat::Write(reversed) == bytes) << "owned by the list alone";
  // Copies the shared pointers and not the stages, so each stage now has two owners while its
  // address stays the same. It has to live until the write below is done.
  const GameData catalogue = reversed;  // the stages owned elsewhere too, as the game's are
  EXPECT_TRUE(GameDataFormat::Write(reversed) == bytes) << "owned elsewhere too";
  std::string error;
  const auto back = GameDataFormat::Read(bytes, &error);
  ASSERT_TRUE(back) << error;
  // Reading drops the empty slots, so the expected graph has to lose them as well before the two
  // are compared.
  GameData stagesOnly = inOrder;  // empty slots are left out on reading
  std::erase(stagesOnly.stages, nullptr);
  EXPECT_EQ(GameDataFormat::ToCanonicalJson(*back), GameDataFormat::ToCanonicalJson(stagesOnly));
}
