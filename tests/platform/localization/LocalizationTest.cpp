// The localization table and its facade: reading the table (and refusing a bad one with one
// message that says where), looking texts up, switching the language and telling subscribers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/localization/Localization.h"
#include "platform/localization/TextCase.h"
#include "support/EngineFixture.h"

using engine::Localization;
using engine::LocalizationTable;
using engine::LogLevel;

namespace {

// English is the first language column, which makes it the fallback. The last row leaves German
// and Japanese empty to exercise that fallback.
const char* kTable =
    "Key,English,German,Japanese\n"
    "btn_play,Play,Spielen,プレイ\n"
    "hud_level,LEVEL {0},LEVEL {0},レベル {0}\n"
    "only_english,Hello,,\n";

class LocalizationTest : public testing_support::EngineTest {};

}  // namespace

TEST(LocalizationTable, RefusesABadTableWithFileLineAndColumn) {
  struct Case {
    const char* name;
    std::string csv;
    const char* where;  // "file:line:column"
    const char* says;
  };
  // Columns count from 1 and point at the cell at fault, or just past the row's end when something
  // is missing. In "Key,English,English" the second English starts at 13; in "a,b" the missing
  // third cell is reported at 4; in "a,b,c" the surplus cell starts at 5.
  const std::vector<Case> cases = {
      {"damaged CSV", "Key,English\na,\"b\n", "T.csv:2:3:", "never closed"},
      {"empty file", "", "T.csv:1:1:", "empty"},
      {"no language", "Key\na\n", "T.csv:1:4:", "no language"},
      {"repeated language", "Key,English,English\n", "T.csv:1:13:", "two columns"},
      {"nameless language", "Key,,German\n", "T.csv:1:5:", "without a name"},
      {"short row", "Key,English,German\na,b\n", "T.csv:2:4:", "2 cells, the header 3"},
      {"long row", "Key,English\na,b,c\n", "T.csv:2:5:", "3 cells"},
      {"empty identifier", "Key,English\n,b\n", "T.csv:2:1:", "without a text identifier"},
      {"repeated identifier", "Key,English\na,b\nc,d\na,e\n", "T.csv:4:1:", "also on line 2"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LocalizationTable::Read(c.csv, "T.csv", &error)) << c.name;
    // rfind with start 0 can only match at the beginning, so this demands that the message opens
    // with the position.
    EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

TEST_F(LocalizationTest, LooksUpTextsInTheCurrentLanguageAndTellsSubscribersOfAChange) {
  ASSERT_TRUE(Localization::LoadText(kTable, "T.csv"));
  // Loading a table does not choose a language: the name stays empty while lookups already read
  // the first column.
  EXPECT_EQ(Localization::CurrentLanguage(), "");
  EXPECT_EQ(Localization::Localize("btn_play"), "Play");  // before any choice: the first language

  int calls = 0;
  std::string seen;
  auto sub = Localization::OnLanguageChanged([&] {
    ++calls;
    // Looks a text up from inside the handler, which proves the switch happens before the
    // notification and not after it.
    seen = Localization::Localize("btn_play");
  });
  EXPECT_TRUE(Localization::SetCurrentLanguage("Japanese"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, "プレイ");  // the new language is in place when handlers run
  EXPECT_EQ(Localization::Localize("hud_level", {"7"}), "レベル 7");
  // Choosing the language already in use still counts as success, so the result does not tell
  // whether handlers ran.
  EXPECT_TRUE(Localization::SetCurrentLanguage("Japanese"));  // no change, no notification
  EXPECT_EQ(calls, 1);

  // Unknown language: refused with a warning, nothing changes, nobody is told.
  EXPECT_FALSE(Localization::SetCurrentLanguage("Klingon"));
  EXPECT_EQ(Localization::CurrentLanguage(), "Japanese");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "Klingon"));

  // Missing identifier reads as itself; an empty cell falls back to the first language.
  EXPECT_EQ(Localization::Localize("nope"), "nope");
  // The Japanese cell of this row is empty, so the English text is returned rather than an empty
  // string or the identifier.
  EXPECT_EQ(Localization::Localize("only_english"), "Hello");

  // After Reset the switch to German no longer reaches the handler, so the count stays at 1.
  sub.Reset();
  Localization::SetCurrentLanguage("German");
  EXPECT_EQ(calls, 1);
}

TEST_F(LocalizationTest, HandlersAddedOrRemovedDuringANotificationAndOnesThatThrow) {
  ASSERT_TRUE(Localization::LoadText(kTable, "T.csv"));
  std::vector<std::string> order;
  // Declared ahead of the first handler because it captures both by reference; second is only
  // filled in further down, before any notification.
  engine::LanguageSubscription late, second;
  auto first = Localization::OnLanguageChanged([&] {
    order.push_back("first");
    second.Reset();  // removed meanwhile: does not run
    // The guard registers the handler on the first notification only; on the next one late is
    // already active and is left alone.
    if (!late.active()) late = Localization::OnLanguageChanged([&] { order.push_back("late"); });
    // Thrown last, after the list has been changed, so one call covers removal, addition and
    // failure together.
    throw std::runtime_error("boom");
  });
  second = Localization::OnLanguageChanged([&] { order.push_back("second"); });
  auto third = Localization::OnLanguageChanged([&] { order.push_back("third"); });

  Localization::SetCurrentLanguage("German");
  // The exception from "first" is logged and "third" still runs. "second" was reset before its
  // turn, and "late", added during this round, has to wait.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "boom"));
  order.clear();
  Localization::SetCurrentLanguage("English");
  // "late" now takes part, after "third" because it was registered later.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "third", "late"}));
}

TEST_F(LocalizationTest, ABadOrMissingTableIsOneErrorAndTheGameShowsIdentifiers) {
  ASSERT_TRUE(Localization::LoadText(kTable, "T.csv"));
  ASSERT_TRUE(Localization::SetCurrentLanguage("German"));

  // Cleared so that the count below covers this one load.
  log_.Clear();
  EXPECT_FALSE(Localization::LoadText("Key,English\nbtn_play,\"Play\n", "Localization/Localization.csv"));
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "Localization/Localization.csv:2:10:"));
  // A failed load does not keep the earlier good table: its texts and the chosen German are both
  // gone, and lookups return the identifier.
  EXPECT_FALSE(Localization::isLoaded());
  EXPECT_EQ(Localization::Localize("btn_play"), "btn_play");
  EXPECT_EQ(Localization::CurrentLanguage(), "");
  // With no table there are no languages to choose from, so even English is refused.
  EXPECT_FALSE(Localization::SetCurrentLanguage("English"));

  // A missing file under a data folder of our own: one error naming the file.
  testing_support::TempDir assets;
  RestartWithAssets(assets.path());
  // Cleared after the restart, so anything logged while starting up does not count towards the
  // single error expected from Load.
  log_.Clear();
  EXPECT_FALSE(Localization::Load());
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "Localization/Localization.csv: the localization table is missing"));
  EXPECT_EQ(Localization::Localize("btn_play"), "btn_play");
}

TEST_F(LocalizationTest, ReloadingKeepsTheLanguageWhenTheNewTableHasIt) {
  ASSERT_TRUE(Localization::LoadText(kTable, "T.csv"));
  ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
  // "Los" differs from the first table's "Spielen", so the lookup shows that the texts were
  // replaced while the language was kept.
  ASSERT_TRUE(Localization::LoadText("Key,English,German\nbtn_play,Play,Los\n", "T2.csv"));
  EXPECT_EQ(Localization::CurrentLanguage(), "German");
  EXPECT_EQ(Localization::Localize("btn_play"), "Los");
  ASSERT_TRUE(Localization::LoadText("Key,English\nbtn_play,Play\n", "T3.csv"));
  // The third table has no German column, so the choice falls back to none, as after a first load.
  EXPECT_EQ(Localization::CurrentLanguage(), "");
}

TEST(Localization, FormatPlacesArgumentsAndLeavesOtherBracesAlone) {
  EXPECT_EQ(Localization::Format("第{0}关", {"7"}), "第7关");
  // The number picks the argument, not the order of appearance: {1} is "b" and {0} is "a".
  EXPECT_EQ(Localization::Format("{1} of {0}", {"a", "b"}), "b of a");
  // One argument is given, so {2} is out of range and stays as written, like the non-numeric,
  // empty and unclosed braces.
  EXPECT_EQ(Localization::Format("{2} {x} {} {", {"a"}), "{2} {x} {} {");
}

TEST(TextCase, CapitalsForEveryScriptTheTableUses) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The letters do not share one offset between small and capital: é to É is 32 code points, but ÿ
  // (U+00FF) goes up to Ÿ (U+0178), and ё to Ё is 80 where other Russian letters are 32 apart. ß
  // stays as it is instead of becoming SS, and scripts without case pass through unchanged.
  const std::vector<Case> cases = {
      {"Français", "FRANÇAIS"},       {"Tiếng Việt", "TIẾNG VIỆT"}, {"Русский язык", "РУССКИЙ ЯЗЫК"},
      {"ёжик", "ЁЖИК"},               {"Schließen", "SCHLIEßEN"},    {"española ñ ÿ", "ESPAÑOLA Ñ Ÿ"},
      {"ơ ư đ ă", "Ơ Ư Đ Ă"},         {"łódź ĺ", "ŁÓDŹ Ĺ"},          {"日本語 한국어 中文", "日本語 한국어 中文"},
      {"level 7!", "LEVEL 7!"},       {"ạ ỹ", "Ạ Ỹ"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::ToUpper(c.in), c.out) << c.in;
}
