// check-content over the shipped levels and over small broken fixtures.
#include "app/ContentCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ContentCheck, ShippedLevelsPass) {
  std::ostringstream out;
  EXPECT_EQ(lumora::RunContentCheck(fs::path(LUMORA_SOURCE_DIR) / "assets", out), 0) << out.str();
  EXPECT_NE(out.str().find("check-content: 4 templates, 0 problems"), std::string::npos) << out.str();
}

// A folder of assets with one template, plus the shipped skeletons (the fixtures name the girl).
class BrokenContent : public testing::Test {
 protected:
  BrokenContent() : dir_(fs::temp_directory_path() / ("lumora-content-" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "levels");
    fs::copy(fs::path(LUMORA_SOURCE_DIR) / "assets" / "skeletons", dir_ / "skeletons");
  }
  ~BrokenContent() override { fs::remove_all(dir_); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / "levels" / name) << text; }
  std::string Check(int expectCode) {
    std::ostringstream out;
    EXPECT_EQ(lumora::RunContentCheck(dir_, out), expectCode);
    return out.str();
  }
  fs::path dir_;
};

TEST_F(BrokenContent, ReportsFilePathAndRuleForEachBrokenInvariant) {
  // An erase step whose zone has neither a target child nor a mask, and a slot the girl lacks.
  Write("Level_7.json", R"({"name": "Level_7", "components": [{"type": "LevelMakeUp", "fields": {
      "character": "Girl#SkeletonAnimation",
      "stepDatas": [{"name": "paint", "makeupStep": "LIPSTICK", "makeupStepType": "ERASE",
                     "stepInfo": ["Zones/Lips#MakeupStepInfo"],
                     "changeSlot": [{"slotChange": "moustache", "slotAttachment": "big"}]}]}}],
    "children": [
      {"name": "Girl", "components": [{"type": "SkeletonAnimation", "fields": {"skeletonDataAsset": "girl"}}]},
      {"name": "Zones", "children": [{"name": "Lips", "components": [{"type": "MakeupStepInfo"}]}]}]})");
  const std::string out = Check(1);
  const std::string file = (dir_ / "levels" / "Level_7.json").string();
  EXPECT_NE(out.find(file + ": Level_7/Zones/Lips: the zone has no child to serve as its target"),
            std::string::npos) << out;
  EXPECT_NE(out.find(file + ": Level_7/Zones/Lips: the zone of ERASE step 0 has no scratch mask"),
            std::string::npos) << out;
  EXPECT_NE(out.find("stepDatas[0] \"paint\": changeSlot names slot \"moustache\""), std::string::npos) << out;
  EXPECT_NE(out.find("1 templates, 3 problems"), std::string::npos) << out;
}

TEST_F(BrokenContent, RefusedTemplateIsReportedWithTheLoadersPlace) {
  Write("Level_8.json", R"({"name": "Level_8", "components": [{"type": "LevelMakeUp", "fields": {"zoomFinnish": 1}}]})");
  Write("Level_9.json", R"({"name": "Level_9", "children": [)");
  const std::string out = Check(1);
  const std::string eight = (dir_ / "levels" / "Level_8.json").string();
  EXPECT_NE(out.find(eight + ": refused: "), std::string::npos) << out;
  EXPECT_NE(out.find("/components/0/fields"), std::string::npos) << out;
  EXPECT_NE(out.find("zoomFinnish"), std::string::npos) << out;
  EXPECT_NE(out.find((dir_ / "levels" / "Level_9.json").string() + ": refused: "), std::string::npos) << out;
  EXPECT_NE(out.find("2 templates, 2 problems"), std::string::npos) << out;
}

TEST_F(BrokenContent, TemplateWithoutLevelAtItsRootIsAProblem) {
  Write("Level_5.json", R"({"name": "Level_5", "children": [{"name": "Girl"}]})");
  const std::string out = Check(1);
  EXPECT_NE(out.find("Level_5: the template's root carries no LevelMakeUp"), std::string::npos) << out;
}

}  // namespace
