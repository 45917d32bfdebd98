// A level designer's sheet brought into the stage catalogue: rows applied as the catalogue's
// own rename does, rows that name no stage refused one by one, the file rewritten atomically
// in its own layout, and nothing written when the catalogue or the reply is broken.
#include "data/StageAuthoring.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/StagesAsset.h"
#include "support/EngineFixture.h"

using namespace lumora;
using testing_support::TempDir;

namespace {

// The layout is part of the test data: one stage per line, a fixed key order and a final newline,
// since some tests compare the file byte for byte. Three stages make 0 to 2 the valid indexes.
constexpr const char* kCatalogue = R"({
  "unlockStarBase": 1,
  "unlockStarScale": 0.5,
  "associatedSheetId": "sheet-1",
  "associatedWorksheet": "Stages",
  "list": [
    {"name": "Level_1", "id": "Level_1", "index": 0, "level": 1, "background": "bg_01", "unlockType": "Star", "unlockPrice": 0, "isUnlocked": true},
    {"name": "Level_2", "id": "Level_2", "index": 1, "level": 2, "background": "bg_02", "unlockType": "Star", "unlockPrice": 2, "isUnlocked": false},
    {"name": "Level_3", "id": "Level_3", "index": 2, "level": 3, "background": "bg_03", "unlockType": "Ads", "unlockPrice": 0, "isUnlocked": false}
  ]
}
)";

class StageImport : public ::testing::Test {
 protected:
  // Each test starts from a fresh catalogue at config/stages.json under its own temporary
  // directory, which Run hands to the tool as the root. A test that wants another catalogue writes
  // over it before calling Run.
  StageImport() {
    std::filesystem::create_directories(dir_.path() / "config");
    Write(Catalogue(), kCatalogue);
  }
  std::filesystem::path Catalogue() const { return dir_.path() / "config" / "stages.json"; }
  std::filesystem::path Reply() const { return dir_.path() / "reply.json"; }
  // Binary mode keeps the bytes exact for later comparison. The stream is a temporary, so the file
  // is flushed and closed before the statement ends and the tool can read it at once.
  static void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs the import in-process. Both strings are replaced rather than appended to, so a caller may
  // reuse them between runs.
  int Run(std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int code = RunStagesTool({"import", Reply().string()}, dir_.path(), o, e);
    out = o.str();
    err = e.str();
    return code;
  }
  TempDir dir_;
};

TEST_F(StageImport, RowsRenameTheirStagesAndTheFileKeepsItsLayout) {
  // The header row is not counted, which leaves three rows. They are out of order and give the
  // index both as text and as a number; the "2" row stops after its level.
  Write(Reply(), R"({"range": "Stages!A1:C4", "majorDimension": "ROWS", "values": [
      ["index", "level", "background"], ["0", "Level_Spa", "bg_05"], [2, "Level_Dentist"], ["1", "Level_2", "bg_02"]]})");
  std::string out, err;
  EXPECT_EQ(Run(out, err), 0) << err;
  EXPECT_EQ(out.find("stages import: 3 rows applied, 0 refused;"), 0u) << out;

  const std::string text = Read(Catalogue());
  std::string why;
  const auto asset = StagesAsset::FromJson(nlohmann::json::parse(text), &why);
  ASSERT_TRUE(asset) << why;
  EXPECT_EQ(asset->list[0]->name, "Level_Spa");
  EXPECT_EQ(asset->list[0]->id, "Level_Spa");
  EXPECT_EQ(asset->list[0]->background, "bg_05");
  EXPECT_EQ(asset->list[2]->name, "Level_Dentist");
  // A row without a background clears the old bg_03; it does not mean "leave as it is".
  EXPECT_EQ(asset->list[2]->background, "");  // the service leaves a trailing empty cell out
  EXPECT_EQ(asset->list[2]->unlockType, UnlockType::Ads);  // the rest of the stage stays
  EXPECT_EQ(asset->associatedSheetId, "sheet-1");
  // One stage per line, the keys in their order, as a person keeps the file.
  EXPECT_NE(text.find("\n    {\"name\": \"Level_Spa\", \"id\": \"Level_Spa\", \"index\": 0, \"level\": 1, "
                      "\"background\": \"bg_05\","),
            std::string::npos)
      << text;
  // The temporary file of the atomic rewrite must be gone once the import succeeds.
  EXPECT_FALSE(std::filesystem::exists(Catalogue().string() + ".tmp"));
}

TEST_F(StageImport, RowsThatNameNoStageAreRefusedOneMessageEachAndTheRestApplied) {
  // Messages count rows from 1 with the header included, so index 7 is in row 2. The empty row 6
  // is neither applied nor refused but still takes a number, which puts "-1" in row 8. Seven data
  // rows thus give one applied, five refused and one passed over.
  Write(Reply(), R"({"values": [["index", "level", "background"], ["7", "Level_7", "bg_07"], ["x", "Level_X"],
      ["1", ""], ["2", "Level_3b", "bg_03", "extra"], [], ["1", "Level_Glam", "bg_04"], ["-1", "Level_0"]]})");
  std::string out, err;
  // One refused row is enough for exit code 1, even though the good row is still written to the
  // catalogue.
  EXPECT_EQ(Run(out, err), 1);
  EXPECT_NE(out.find("1 rows applied, 5 refused"), std::string::npos) << out;
  const std::string file = Reply().string() + ": ";
  for (const char* message : {"row 2: index 7 names no stage (the catalogue has 0 to 2)",
                              "row 3: index \"x\" is not a stage index", "row 4: index 1 has no level",
                              "row 5: index 2 has 4 cells", "row 8: index \"-1\" is not a stage index"})
    EXPECT_NE(err.find("stages import: " + file + message), std::string::npos) << message << "\n" << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 5) << err;
  const auto asset = StagesAsset::FromJson(nlohmann::json::parse(Read(Catalogue())));
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->list[1]->name, "Level_Glam");
  // A row with too many cells is refused whole: its first three cells would have been valid, yet
  // the stage keeps its name.
  EXPECT_EQ(asset->list[2]->name, "Level_3");
}

TEST_F(StageImport, AColumnsReplyIsReadAsRows) {
  GSUpdateData data;
  data.majorDimension = "COLUMNS";
  // Each inner list is a column here. Taking the second cell of each gives 0, Level_A, bg_09; the
  // third gives 2, Level_C and nothing, because the background column is one cell short, so that
  // background becomes empty.
  data.values = {{"index", "0", "2"}, {"level", "Level_A", "Level_C"}, {"background", "bg_09"}};
  std::vector<std::string> refused;
  const std::vector<StageUpdateRow> rows = ToRows(data, refused);
  EXPECT_TRUE(refused.empty());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].index, 0);
  EXPECT_EQ(rows[0].background, "bg_09");
  EXPECT_EQ(rows[1].level, "Level_C");
  EXPECT_EQ(rows[1].background, "");
}

TEST_F(StageImport, ABrokenReplyOrCatalogueChangesNothing) {
  // In these errors the path counts from 0, so /values/0/1 is the second cell of the first row,
  // unlike the row numbers in refusals.
  const struct {
    const char* reply;
    const char* says;
  } cases[] = {
      {"{\"values\": [[\"0\", \"Level_1\"]", "not JSON"},
      {"{\"majorDimension\": \"DIAGONAL\", \"values\": []}", "/majorDimension"},
      {"{\"values\": [[\"0\", {\"a\": 1}]]}", "/values/0/1: expected text or a number"},
      {"{\"values\": \"0,Level_1\"}", "/values: expected a list of rows"},
  };
  for (const auto& c : cases) {
    Write(Reply(), c.reply);
    std::string out, err;
    EXPECT_EQ(Run(out, err), 1) << c.reply;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.reply << " -> " << err;
    // Comparing raw text rather than parsed values also catches a rewrite that changes only the
    // layout.
    EXPECT_EQ(Read(Catalogue()), kCatalogue);
  }
  // This reply is valid and has no header row, so the failure can only come from the catalogue,
  // whose single entry at position 0 claims index 5.
  Write(Reply(), R"({"values": [["0", "Level_X", "bg_01"]]})");
  Write(Catalogue(), R"({"list": [{"name": "Level_1", "index": 5}]})");
  std::string out, err;
  EXPECT_EQ(Run(out, err), 1);
  EXPECT_NE(err.find("not a stage catalogue: /list/0/index"), std::string::npos) << err;
  EXPECT_EQ(Read(Catalogue()), R"({"list": [{"name": "Level_1", "index": 5}]})");
}

}  // namespace
