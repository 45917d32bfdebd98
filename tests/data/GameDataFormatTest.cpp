// The save file's binary format: the reference files BinaryFormatter wrote, our own writer,
// and damaged or hostile input.
#include <gtest/gtest.h>

#include <filesystem>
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
