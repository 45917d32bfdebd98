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
  // The count is part of the expected text, so adding or removing a shipped template means
  // changing the 40 here. It also keeps a run that found no templates from passing.
  EXPECT_NE(out.str().find("check-content: 40 templates, 0 problems"), std::string::npos) << out.str();
}

// A folder of assets with one template, plus the shipped skeletons (the fixtures name the girl).
class BrokenContent : public testing::Test {
 protected:
  // The process id keeps test processes that run side by side out of each other's folder. Tests
  // within one process reuse the same path, so whatever is left there is removed before the
  // folders are made.
  BrokenContent() : dir_(fs::temp_directory_path() / ("lumora-content-" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "levels");
    // With no options, fs::copy creates the target folder and takes the files directly inside the
    // source, not its subfolders. The images and sounds are not copied, so a test that needs one
    // must put it there itself.
    for (const char* folder : {"skeletons", "Localization", "fonts"})
      fs::copy(fs::path(LUMORA_SOURCE_DIR) / "assets" / folder, dir_ / folder);
  }
  ~BrokenContent() override { fs::remove_all(dir_); }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before Check reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / "levels" / name) << text; }
  // Takes a path relative to dir_ and makes its parent folders first, because ofstream creates no
  // directories. An existing file is replaced, which is how a test swaps out the copied
  // localisation table.
  void WriteFile(const fs::path& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name) << text;
  }
  // Runs the check over the fixture folder and returns its report. A wrong exit code is recorded
  // with EXPECT, so the caller still goes on to compare the text.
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
  // A problem line is the template's file, then the object's path from the template root, then the
  // broken rule.
  EXPECT_NE(out.find(file + ": Level_7/Zones/Lips: the zone has no child to serve as its target"),
            std::string::npos) << out;
  EXPECT_NE(out.find(file + ": Level_7/Zones/Lips: the zone of ERASE step 0 has no scratch mask"),
            std::string::npos) << out;
  EXPECT_NE(out.find("stepDatas[0] \"paint\": changeSlot names slot \"moustache\""), std::string::npos) << out;
  // The two zone problems and the slot problem make up the whole total, so an extra report would
  // fail here even though the searches above would still match.
  EXPECT_NE(out.find("1 templates, 3 problems"), std::string::npos) << out;
}

// Three ways to be refused: a field that is not accepted, JSON cut off inside the children array,
// and a number out of range. Each refusal counts as one problem and the run carries on to the next
// file, hence 3 templates and 3 problems.
TEST_F(BrokenContent, RefusedTemplateIsReportedWithTheLoadersPlace) {
  Write("Level_8.json", R"({"name": "Level_8", "components": [{"type": "LevelMakeUp", "fields": {"zoomFinnish": 1}}]})");
  Write("Level_9.json", R"({"name": "Level_9", "children": [)");
  // Too large for a double: the parser's range error used to end the check in std::terminate.
  Write("Level_10.json", R"({"name": "Level_10", "transform": {"scale": 1e400}})");
  const std::string out = Check(1);
  const std::string eight = (dir_ / "levels" / "Level_8.json").string();
  EXPECT_NE(out.find(eight + ": refused: "), std::string::npos) << out;
  // The place is written as a JSON pointer: the fields object of the first component, counted from
  // 0.
  EXPECT_NE(out.find("/components/0/fields"), std::string::npos) << out;
  EXPECT_NE(out.find("zoomFinnish"), std::string::npos) << out;
  EXPECT_NE(out.find((dir_ / "levels" / "Level_9.json").string() + ": refused: "), std::string::npos) << out;
  EXPECT_NE(out.find((dir_ / "levels" / "Level_10.json").string() + ": refused: "), std::string::npos) << out;
  EXPECT_NE(out.find("number overflow parsing '1e400'"), std::string::npos) << out;
  EXPECT_NE(out.find("3 templates, 3 problems"), std::string::npos) << out;
}

TEST_F(BrokenContent, WithACatalogueEveryStageTreatmentAndPictureIsAccountedFor) {
  // Two stages, one template: it names a picture that is not there and uses one treatment.
  WriteFile("config/stages.json", R"({"list": [{"name": "Level_1"}, {"name": "Level_2"}]})");
  // Gives Level_2 a template path of its own, without the extension. The missing template is
  // therefore reported as levels/elsewhere/Level_2.json, while Level_1, which has no entry, is
  // still found directly under levels.
  WriteFile("addressables.json", R"({"Level_2": "levels/elsewhere/Level_2"})");
  Write("Level_1.json", R"({"name": "Level_1", "components": [{"type": "LevelMakeUp", "fields": {
      "stepDatas": [{"name": "cucumber", "makeupStep": "CUCUMBER", "makeupStepType": "AUTO"}]}}],
    "children": [{"name": "Slice", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "levels/pictures/nothing"}}]},
                 {"name": "Mark", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "images/zones/pimple"}}]}]})");
  // The folder must exist before the copy: fs::copy puts a file inside an existing directory, but
  // would otherwise take the last part of the path as the name of the new file.
  fs::create_directories(dir_ / "images" / "zones");
  fs::copy(fs::path(LUMORA_SOURCE_DIR) / "assets" / "images" / "zones" / "pimple.png", dir_ / "images" / "zones");
  fs::create_directories(dir_ / "images" / "before");
  fs::copy(fs::path(LUMORA_SOURCE_DIR) / "assets" / "images" / "before" / "Level_1.png", dir_ / "images" / "before");
  const std::string out = Check(1);
  const std::string file = (dir_ / "levels" / "Level_1.json").string();
  EXPECT_NE(out.find(file + ": picture levels/pictures/nothing does not exist"), std::string::npos) << out;
  // The searches that must find nothing are as important as the others: they show that a picture,
  // template or photo that is present is not reported along with the missing ones.
  EXPECT_EQ(out.find("images/zones/pimple does not exist"), std::string::npos) << out;
  EXPECT_NE(out.find("stage Level_2 has no template (levels/elsewhere/Level_2.json)"), std::string::npos) << out;
  EXPECT_EQ(out.find("stage Level_1 has no template"), std::string::npos) << out;
  EXPECT_NE(out.find("stage Level_2 has no before photo (images/before/Level_2.png)"), std::string::npos) << out;
  EXPECT_NE(out.find("stage Level_2 has no thumbnail (images/thumbnails/Level_2.png)"), std::string::npos) << out;
  EXPECT_EQ(out.find("stage Level_1 has no before photo"), std::string::npos) << out;
  EXPECT_NE(out.find("no level uses the treatment NOSE"), std::string::npos) << out;
  EXPECT_EQ(out.find("no level uses the treatment CUCUMBER"), std::string::npos) << out;
  // Being used once is a different problem from not being used at all: CUCUMBER has one level
  // where two are required, so it gets this message and not the one NOSE gets above.
  EXPECT_NE(out.find(": only Level_1 uses the treatment CUCUMBER (each is played by at least two levels)"),
            std::string::npos)
      << out;
}

// Steps 1 and 2 name each other in listIndexDependent, so neither can come first and the deadlock
// is reported once for each. The hat and the glasses fail differently: the skeleton has no top_hat
// attachment, whereas it does have sunglasses but the picture behind it is not in the fixture
// folder.
TEST_F(BrokenContent, HintAndDragTemplatesAreCheckedForWhatTheirStepsNeed) {
  // Three steps: a hat the girl has no attachment for, a nose no finger can take, two steps that
  // wait for each other, glasses whose picture is missing; an animation and a voice clip missing.
  Write("Level_9.json", R"({"name": "Level_9", "components": [{"type": "Level", "fields": {
      "itemGroup": "Items", "anim": "Girl#SkeletonAnimation", "introAnim": "intro", "finalAnim": "dance",
      "stepDatas": [
        {"item": "Items/Hat", "target": "Spots/Crown", "distance": 0.9,
         "listSlotChange": [{"slotChange": "hat", "slotAttachment": "top_hat"}]},
        {"item": "Items/Nose", "index": 1, "target": "Spots/Nose", "distance": 0.9, "listIndexDependent": [2]},
        {"item": "Items/Glasses", "index": 2, "target": "Spots/Eyes", "distance": 0.9, "listIndexDependent": [1],
         "listSlotChange": [{"slotChange": "glasses", "slotAttachment": "sunglasses"}]}]}}],
    "children": [
      {"name": "Girl", "components": [{"type": "SkeletonAnimation", "fields": {"skeletonDataAsset": "girl"}}]},
      {"name": "Spots", "children": [{"name": "Crown"}, {"name": "Nose"}, {"name": "Eyes"}]},
      {"name": "Items", "children": [
        {"name": "Hat", "components": [{"type": "DragDrop"}, {"type": "CircleCollider2D"}]},
        {"name": "Nose", "components": [{"type": "DragDrop"}]},
        {"name": "Glasses", "components": [{"type": "DragDrop"}, {"type": "CircleCollider2D"}]}]}]})");
  // Empty files are enough, as only the presence of a clip matters to these expectations. Step
  // clips are numbered from 1 while stepDatas counts from 0, so leaving out lv9_3 makes
  // stepDatas[2] the step without a voice.
  for (const char* clip : {"lv9_intro", "lv9_1", "lv9_2", "lv9"}) WriteFile(fs::path("Sounds/GamePlay") / (std::string(clip) + ".wav"), "");
  const std::string out = Check(1);
  // Stops right after the root's name, because a step problem goes on with a space and
  // stepDatas[i], and a problem of the whole template with a colon.
  const std::string at = (dir_ / "levels" / "Level_9.json").string() + ": Level_9";
  for (const std::string& problem : {
           at + " stepDatas[0] (Hat): listSlotChange names attachment \"top_hat\" for slot \"hat\", which the character (girl) lacks",
           at + " stepDatas[1] (Nose): the item has no 2D collider, so no finger can take it",
           at + " stepDatas[1] (Nose): the step can never be won: the steps it waits for wait for it",
           at + " stepDatas[2] (Glasses): the step can never be won: the steps it waits for wait for it",
           at + " stepDatas[2] (Glasses): the attachment \"sunglasses\" shows the picture props/sunglasses, which does not exist",
           at + ": finalAnim names the animation \"dance\", which the character (girl) lacks",
           at + " stepDatas[2] (Glasses): the voice clip lv9_3 is no clip under Sounds"})
    EXPECT_NE(out.find(problem), std::string::npos) << problem << "\n" << out;
  // Seven problems are listed and seven are counted, so the intro animation and the four clips
  // that exist must raise none.
  EXPECT_NE(out.find("1 templates, 7 problems"), std::string::npos) << out;
}

// This template is readable and is not refused by the loader; the problem comes from the check's
// own rule that the root object must carry one of the two level components.
TEST_F(BrokenContent, TemplateWithoutLevelAtItsRootIsAProblem) {
  Write("Level_5.json", R"({"name": "Level_5", "children": [{"name": "Girl"}]})");
  const std::string out = Check(1);
  EXPECT_NE(out.find("Level_5: the template's root carries neither LevelMakeUp nor Level"), std::string::npos) << out;
}

}  // namespace

// The table and the labels that show its texts: one line per problem, naming the identifier,
// the language and the label.
TEST_F(BrokenContent, TheTableAndEveryLabelShowingItsTexts) {
  // Ten languages follow the key, so every row below needs eleven cells, an empty one included.
  // The header's names are the ones the problem lines use for a language.
  std::string header = "Key,English,French,German,Italian,Japanese,Korean,Russian,Spanish,Vietnamese,Chinese\n";
  WriteFile("Localization/Localization.csv",
            header +
                "ok,OK,OK,OK,OK,OK,확인,ОК,Aceptar,OK,确定\n"
                "next,Next,Suivant,Weiter,Avanti,次へ,다음,Далее,Siguiente,Tiếp theo,下一关\n"
                "gap,Gap,,Lücke,Gap,Gap,Gap,Gap,Gap,Gap,Gap\n"
                "thai,Thai ก,Thai,Thai,Thai,Thai,Thai,Thai,Thai,Thai,Thai\n"
                "long,\"A long sentence that wraps over a few lines\",Long,Long,Long,Long,Long,Long,Long,Long,Long\n");
  // Builds the JSON of one label. Both anchors are the same point, so sizeDelta is the label's
  // full size and the report can quote it as 150 x 80. The name and identifier are pasted in
  // unescaped and must not contain quotes or backslashes.
  const auto label = [](const std::string& name, const std::string& id, int width, int height, bool wrap) {
    return R"({"name": ")" + name + R"(", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                             "sizeDelta": [)" + std::to_string(width) + ", " + std::to_string(height) + R"(]}},
        {"type": "Text", "fields": {"fontSize": 40, "wrap": )" + (wrap ? "true" : "false") + R"(}},
        {"type": "LocalizationText", "fields": {"localizationID": ")" + id + R"("}}]})";
  };
  WriteFile("scenes/ui.json", R"({"objects": [{"name": "Canvas", "components": [
      {"type": "RectTransform"}, {"type": "Canvas"},
      {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920]}}],
    "children": [)" + label("Fits", "ok", 300, 80, false) + "," + label("Narrow", "next", 150, 80, false) + "," +
                                label("Typo", "nxet", 300, 80, false) + "," + label("Thai", "thai", 400, 80, false) + "," +
                                label("Wraps", "long", 400, 200, true) + "," + label("TooShort", "long", 400, 100, true) +
                                "]}]}");
  const std::string out = Check(1);
  const std::string table = (dir_ / "Localization" / "Localization.csv").string();
  const std::string scene = (dir_ / "scenes" / "ui.json").string();
  EXPECT_NE(out.find(table + ":4: gap: French: the text is empty"), std::string::npos) << out;
  EXPECT_NE(out.find(scene + ": Canvas/Typo: LocalizationText \"nxet\": no such identifier in the table"),
            std::string::npos) << out;
  // Only the English cell of that row holds the Thai letter, U+0E01, so the problem is tied to
  // that language.
  EXPECT_NE(out.find(scene + ": Canvas/Thai: \"thai\": English: no glyph for U+0E01"), std::string::npos) << out;
  // "Weiter" and "Siguiente" are too wide for 150 at size 40; "Next" is not.
  EXPECT_NE(out.find(scene + ": Canvas/Narrow: \"next\": Spanish: "), std::string::npos) << out;
  EXPECT_NE(out.find("does not fit 150 x 80 at size 40 in DejaVuSans"), std::string::npos) << out;
  EXPECT_EQ(out.find("Canvas/Narrow: \"next\": English"), std::string::npos) << out;
  // The label's path must not appear at all, which covers its text in every language of the table.
  EXPECT_EQ(out.find("Canvas/Fits"), std::string::npos) << out;
  EXPECT_EQ(out.find("Canvas/Wraps"), std::string::npos) << out;  // wrapped, it fits
  // Same text and width as Wraps, but 100 high where that one has 200, so it is the height of the
  // wrapped lines that fails.
  EXPECT_NE(out.find(scene + ": Canvas/TooShort: \"long\": English: "), std::string::npos) << out;
  EXPECT_NE(out.find("(wrapped)"), std::string::npos) << out;
}
