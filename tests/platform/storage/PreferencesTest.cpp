/*
 * Follows saved preferences through their whole life: set in memory, written to a file in the data
 * folder, and read back by the next engine. Restart stands for closing and reopening the
 * application, so a value seen after it has come from the file. The later tests put broken text,
 * or a folder, where the file belongs, and check that nothing is lost: the broken file is moved to
 * a numbered name, and values that could not be written stay in memory for the next Save.
 */
#include "platform/storage/Preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/EngineFixture.h"

namespace {

using engine::LogLevel;
using engine::Preferences;
namespace fs = std::filesystem;

class PreferencesTest : public testing_support::EngineTest {
 protected:
  fs::path File(const std::string& name = Preferences::kFileName) const { return data_.path() / name; }
  // Reads the bytes unchanged, so a file set aside can be compared exactly with what was written.
  // A file that cannot be opened gives an empty string.
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The stream is a temporary, so it is flushed and closed by the end of the statement and the
  // text is on disk before a following Restart.
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::set<std::string> FilesInDataDir() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(data_.path())) names.insert(e.path().filename().string());
    return names;
  }
};

TEST_F(PreferencesTest, ValuesSurviveARestart) {
  Preferences& prefs = Preferences::Get();
  prefs.SetInt("rate", 1);
  prefs.SetFloat("volume", 0.35f);
  prefs.SetString("CurrentLanguage", "French");
  ASSERT_TRUE(prefs.Save());

  Restart();
  Preferences& again = Preferences::Get();
  EXPECT_EQ(again.GetInt("rate"), 1);
  EXPECT_FLOAT_EQ(again.GetFloat("volume"), 0.35f);
  EXPECT_EQ(again.GetString("CurrentLanguage"), "French");
  EXPECT_FALSE(log_.Contains(LogLevel::Warning, "[Preferences]"));
}

TEST_F(PreferencesTest, UnsavedChangesAreWrittenOnACleanShutdown) {
  Preferences::Get().SetInt("isFirstOpen", 0);
  Restart();
  EXPECT_TRUE(Preferences::Get().HasKey("isFirstOpen"));
  // The default of 1 differs from the stored 0, so getting 0 shows that the value was read and not
  // merely defaulted.
  EXPECT_EQ(Preferences::Get().GetInt("isFirstOpen", 1), 0);
}

TEST_F(PreferencesTest, PausingTheApplicationSaves) {
  Preferences::Get().SetString("is_show_aoa", "0");
  engine().ApplicationPause(true);
  EXPECT_NE(Read(File()).find("is_show_aoa"), std::string::npos);
}

TEST_F(PreferencesTest, KeysHoldOneKindAndOtherKindsReadAsDefault) {
  Preferences& prefs = Preferences::Get();
  prefs.SetInt("k", 7);
  EXPECT_EQ(prefs.GetString("k", "none"), "none");
  // Even an int is not converted to a float: the key holds 7, yet the caller's default comes back.
  EXPECT_FLOAT_EQ(prefs.GetFloat("k", -1), -1);
  prefs.SetString("k", "seven");  // replaces the int
  EXPECT_EQ(prefs.GetInt("k", -1), -1);
  EXPECT_EQ(prefs.GetString("k"), "seven");
  EXPECT_EQ(prefs.GetInt("missing", 42), 42);
  EXPECT_FALSE(prefs.HasKey("missing"));
}

TEST_F(PreferencesTest, TextThatIsNotUtf8StillSaves) {
  // The byte E9 opens a three-byte sequence in UTF-8, but the string ends right after it, so the
  // text is not valid as it stands.
  Preferences::Get().SetString("name", std::string("caf\xe9", 4));
  EXPECT_TRUE(Preferences::Get().Save());
  Restart();
  EXPECT_TRUE(Preferences::Get().HasKey("name"));
  EXPECT_FALSE(log_.Contains(LogLevel::Warning, "damaged"));
}

TEST_F(PreferencesTest, DeletionsArePersistedToo) {
  Preferences& prefs = Preferences::Get();
  prefs.SetInt("a", 1);
  prefs.SetInt("b", 2);
  prefs.SetInt("c", 3);
  prefs.Save();
  prefs.DeleteKey("a");
  prefs.Save();
  Restart();
  EXPECT_FALSE(Preferences::Get().HasKey("a"));
  EXPECT_EQ(Preferences::Get().GetInt("b"), 2);
  Preferences::Get().DeleteAll();
  Preferences::Get().Save();
  Restart();
  EXPECT_FALSE(Preferences::Get().HasKey("b"));
  EXPECT_FALSE(Preferences::Get().HasKey("c"));
}

TEST_F(PreferencesTest, DamagedFileIsKeptAsideWithOneWarning) {
  struct Case {
    std::string text;
    const char* reason;  // part of the warning
  };
  const Case cases[] = {
      {"{\"int\": {\"a\": 1", "not valid JSON"},
      {"", "not valid JSON"},
      {"[1, 2]", "not an object"},
      {"{\"int\": {\"a\": \"one\"}}", "/int/a"},
      {"{\"int\": {\"a\": 1.5}}", "/int/a"},
      {"{\"int\": {\"a\": 99999999999}}", "/int/a"},
      // Beyond 64 bits signed: read as unsigned by the parser, and must not wrap into range.
      {"{\"int\": {\"a\": 18446744073709551615}}", "/int/a: 18446744073709551615 is out of range"},
      {"{\"float\": {\"v\": true}}", "/float/v"},
      // Too large for a double: the parser's range error, not only its syntax errors.
      {"{\"float\": {\"v\": 1e400}}", "not valid JSON (number overflow"},
      {"{\"float\": {\"v\": 1e300}}", "/float/v: 1.0000000000000001e+300 is too large for a float"},
      {"{\"string\": {\"s\": " + std::string(300, '[') + "}}", "nested deeper than 256 levels"},
      {"{\"bools\": {}}", "unknown section 'bools'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Every row starts from an empty folder; otherwise the file set aside by the row before would
    // hold the number 1 and this one would get the next.
    for (const auto& e : fs::directory_iterator(data_.path())) fs::remove_all(e.path());
    Write(File(), c.text);
    Restart();
    // Cleared after the restart and before Get(), which is what reads the file, so the count of
    // one below covers the loading alone.
    log_.Clear();

    Preferences& prefs = Preferences::Get();
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, File().string()));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, c.reason));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "prefs.json.damaged-1"));
    EXPECT_EQ(Read(File("prefs.json.damaged-1")), c.text);

    prefs.SetInt("fresh", 1);
    // Saving here also matters for the next row: a change left unsaved would be written at
    // shutdown, over the broken text that row has just put in place.
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(Read(File("prefs.json.damaged-1")), c.text);  // never overwritten
  }
}

TEST_F(PreferencesTest, ASecondDamagedFileGetsTheNextNumber) {
  Write(File(), "first broken");
  Restart();
  // Called only for its effect: the first Get() after a restart loads the file and moves the
  // damaged one aside, which frees the name for the second.
  Preferences::Get();
  Write(File(), "second broken");
  Restart();
  Preferences::Get();
  EXPECT_EQ(Read(File("prefs.json.damaged-1")), "first broken");
  EXPECT_EQ(Read(File("prefs.json.damaged-2")), "second broken");
}

TEST_F(PreferencesTest, SavingLeavesNoTemporaryFiles) {
  Preferences& prefs = Preferences::Get();
  for (int i = 0; i < 5; ++i) {
    prefs.SetInt("count", i);
    ASSERT_TRUE(prefs.Save());
  }
  EXPECT_EQ(FilesInDataDir(), std::set<std::string>{"prefs.json"});
}

TEST_F(PreferencesTest, AFailedSaveKeepsTheValuesAndLeavesNoTemporaryFile) {
  Preferences& prefs = Preferences::Get();
  // Something in the way of the rename: a folder where the file belongs.
  fs::create_directories(File() / "in-the-way");
  prefs.SetInt("rate", 1);
  EXPECT_FALSE(prefs.Save());
  EXPECT_EQ(log_.Count(LogLevel::Error, "[Preferences] save failed"), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, File().string()));
  EXPECT_FALSE(fs::exists(File("prefs.json.tmp")));
  EXPECT_EQ(prefs.GetInt("rate"), 1);

  fs::remove_all(File());
  EXPECT_TRUE(prefs.Save());  // still unsaved, so the next Save writes it
  Restart();
  EXPECT_EQ(Preferences::Get().GetInt("rate"), 1);
}

}  // namespace
