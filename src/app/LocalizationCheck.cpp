/*
 * Checks the localization table first, then the labels that show its texts. The table's own faults
 * need just the CSV, but labels have to be made in the running engine and laid out before their
 * rectangles mean anything, so each file is instantiated, measured and destroyed in turn.
 * LabelCheck appends to the same list as the table checks, so problems come out in the order they
 * are found. A table that cannot be read ends the check early. FontCatalog's language is changed
 * along the way.
 */
#include "app/LocalizationCheck.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "data/LocalizationText.h"
#include "platform/localization/FontCatalog.h"
#include "platform/localization/Localization.h"
#include "platform/localization/LocalizationTable.h"
#include "platform/localization/TextCase.h"
#include "platform/prefab/Prefab.h"
#include "platform/raster/FontLibrary.h"
#include "platform/render/TextMetrics.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Files.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

// The languages the game offers; the table must have a column for each.
constexpr const char* kLanguages[] = {"English",  "French",  "German",  "Italian",    "Japanese",
                                      "Korean",   "Russian", "Spanish", "Vietnamese", "Chinese"};

// Half a pixel of slack: sizes are whole pixels, rectangles need not be.
constexpr float kSlack = 0.5f;

// Rounds to the nearest whole number for the messages: 211.6 becomes "212".
std::string Number(float v) { return std::to_string(static_cast<int>(std::lround(v))); }

// Scene files under scenes/ (any depth) and templates under levels/ that place a LocalizationText.
std::vector<fs::path> FilesWithLabels(const fs::path& assetsDir) {
  std::vector<fs::path> files;
  std::error_code ec;
  // A plain search for the quoted type name spares loading files that have no label. A file that
  // cannot be read is passed over.
  const auto take = [&](const fs::path& file) {
    std::string text, error;
    if (file.extension() == ".json" && engine::ReadFileText(file, text, error) &&
        text.find("\"LocalizationText\"") != std::string::npos)
      files.push_back(file);
  };
  // With the error code, a missing folder ends the loop instead of throwing, so a project without
  // scenes still has its levels looked at.
  for (auto it = fs::recursive_directory_iterator(assetsDir / "scenes", ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->is_regular_file()) take(it->path());
  for (const auto& entry : fs::directory_iterator(assetsDir / "levels", ec))
    if (entry.is_regular_file()) take(entry.path());
  // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

// Measures one label in each language of the table. It holds references, so the table and the
// problem list must outlive it.
class LabelCheck {
 public:
  LabelCheck(const engine::LocalizationTable& table, std::vector<std::string>& problems)
      : table_(table), problems_(problems) {}

  // The label must be live and laid out, since its rectangle is read as it stands. A missing
  // identifier or Text gives one problem and ends the check of that label.
  void Check(const fs::path& file, const LocalizationText& label) {
    const std::string where = file.string() + ": " + label.transform()->Path() + ": ";
    const int row = table_.IdIndex(label.localizationID);
    if (row < 0) {
      problems_.push_back(where + "LocalizationText \"" + label.localizationID + "\": no such identifier in the table");
      return;
    }
    // A Text assigned to the label wins over one on the same object.
    engine::Text* text = label.txtObj ? label.txtObj.get() : label.gameObject()->GetComponent<engine::Text>();
    const engine::RectTransform* rt = text ? text->rectTransform() : nullptr;
    if (!rt) {
      problems_.push_back(where + "LocalizationText \"" + label.localizationID + "\": no Text with a rectangle beside it");
      return;
    }
    const std::vector<std::string> arguments =
        label.arguments.empty() ? std::vector<std::string>{"888", "888", "888"} : label.arguments;
    for (int language = 0; language < static_cast<int>(table_.languages().size()); ++language) {
      const std::string& cell = table_.Cell(row, language);
      if (cell.empty()) continue;  // reported with the table
      std::string shown = engine::Localization::Format(cell, arguments);
      // Done before the font is picked and the text measured, because capitals can need other
      // glyphs and more room.
      if (label.isUpper) shown = engine::ToUpper(shown);
      const std::string head = where + "\"" + label.localizationID + "\": " + table_.languages()[language] + ": ";
      // Set before Resolve, so the font is chosen with this language in force.
      engine::FontCatalog::SetLanguage(table_.languages()[language]);
      const std::string font = engine::FontCatalog::Resolve(text->font, shown);
      // An empty name stands for the default font. The name is filled in for the messages; Covers
      // and Measure still get the empty one.
      const std::string fontName = font.empty() ? engine::FontCatalog::DefaultFont() : font;
      std::vector<char32_t> missing;
      if (!engine::FontCatalog::Covers(font, shown, &missing)) {
        std::string list;
        for (char32_t c : missing) list += (list.empty() ? "" : ", ") + engine::DescribeCodePoint(c);
        problems_.push_back(head + "no glyph for " + list + " in " + fontName);
      }
      const engine::Rect r = rt->rect();
      // A width of 0 means no wrapping, so a wrapping label's width is kept at 1 or more; a
      // collapsed rectangle would otherwise be measured as a single line.
      const engine::Vector2 size =
          engine::TextMetrics::Measure(shown, font, text->fontSize, text->wrap ? std::max(r.width, 1.0f) : 0);
      // In a rectangle 180 wide, a text of 180.5 passes and one of 181 is reported. Either
      // direction alone is enough to fail.
      if (size.x > r.width + kSlack || size.y > r.height + kSlack)
        problems_.push_back(head + Number(size.x) + " x " + Number(size.y) + " does not fit " + Number(r.width) + " x " +
                            Number(r.height) + " at size " + Number(text->fontSize) + " in " + fontName +
                            (text->wrap ? " (wrapped)" : ""));
    }
  }

 private:
  const engine::LocalizationTable& table_;
  std::vector<std::string>& problems_;
};

}  // namespace

std::vector<std::string> CheckLocalization(const fs::path& assetsDir) {
  std::vector<std::string> problems;
  const fs::path file = assetsDir / "Localization" / "Localization.csv";
  std::string csv, error;
  if (!engine::ReadFileText(file, csv, error)) {
    problems.push_back(file.string() + ": the localization table is missing");
    return problems;
  }
  std::optional<engine::LocalizationTable> table = engine::LocalizationTable::Read(csv, file.string(), &error);
  if (!table) {
    problems.push_back(error);
    return problems;
  }
  // A missing column is reported and the check goes on; labels are measured in the columns that
  // the table does have.
  for (const char* language : kLanguages)
    if (table->LanguageIndex(language) < 0)
      problems.push_back(file.string() + ": the table has no column for " + language);
  for (int row = 0; row < static_cast<int>(table->ids().size()); ++row)
    for (int language = 0; language < static_cast<int>(table->languages().size()); ++language)
      if (table->Cell(row, language).empty())
        problems.push_back(file.string() + ":" + std::to_string(table->LineOf(row)) + ": " + table->ids()[row] + ": " +
                           table->languages()[language] + ": the text is empty");

  // Labels are measured with the fonts the window draws with.
  engine::FontLibrary fonts(assetsDir / "fonts");
  // Must come before the labels are measured; `fonts` lives until the function returns, past the
  // last measurement.
  fonts.InstallMeasurer();
  engine::Engine& engine = engine::Engine::Get();
  LabelCheck check(*table, problems);
  for (const fs::path& scene : FilesWithLabels(assetsDir)) {
    // A refused file costs one problem line, and the remaining files are still checked.
    const std::shared_ptr<engine::Prefab> prefab = engine::Prefab::LoadFile(scene, &error);
    if (!prefab) {
      problems.push_back(scene.string() + ": refused: " + error);
      continue;
    }
    const std::vector<engine::GameObject*> roots = prefab->InstantiateAll();
    engine.Advance(1);  // labels start and canvases lay out
    for (engine::GameObject* root : roots)
      for (const LocalizationText* label : root->GetComponentsInChildren<LocalizationText>(true))
        check.Check(scene, *label);
    // The list from InstantiateAll is the handle for clearing up. Advancing again gives the engine
    // a step between destroying this file's objects and making the next file's.
    for (engine::GameObject* root : roots) engine::GameObject::Destroy(root);
    engine.Advance(1);
  }
  return problems;
}

}  // namespace lumora
