/*
 * Fills one gallery row a single time in Start, where the entry is initialised from its index
 * before its language is read for the sample label. While the row is enabled, ChangeLanguage
 * updates only the entry's status; the label keeps its text.
 */
#include "app/LanguageGalleryRow.h"

#include "core/EventDispatcher.h"
#include "platform/localization/Localization.h"
#include "platform/prefab/ComponentRegistry.h"

namespace lumora {

namespace {

// The table's text of `id` in `language`, the identifier when either is missing.
std::string CellText(const std::string& id, const std::string& language, const std::vector<std::string>& args) {
  const engine::LocalizationTable* table = engine::Localization::table();
  // Without a table both indices are -1, so the early return also keeps the null table from being
  // dereferenced.
  const int row = table ? table->IdIndex(id) : -1;
  const int column = table ? table->LanguageIndex(language) : -1;
  if (row < 0 || column < 0) return id;
  return engine::Localization::Format(table->Cell(row, column), args);
}

}  // namespace

void LanguageGalleryRow::Start() {
  LanguageObj* languageEntry = entry.get();
  if (!languageEntry) return;
  languageEntry->Init(index);
  if (engine::Text* label = sample.get()) {
    std::string text;
    for (const std::string& id : sampleIDs) {
      // The separator waits for earlier text: ids "a" and "b", both missing from the table, give
      // "a  /  b".
      if (!text.empty()) text += "  /  ";
      text += CellText(id, languageEntry->stringLanguage, {"7"});
    }
    label->SetText(text);
  }
}

void LanguageGalleryRow::OnEnable() {
  EventDispatcher::Instance().RegisterListener(EventID::ChangeLanguage,
                                               EventCallback::Bind<&LanguageGalleryRow::Refresh>(this));
}

void LanguageGalleryRow::OnDisable() {
  // Binds the same method and object as OnEnable, so the removal matches that registration.
  EventDispatcher::Instance().RemoveListener(EventID::ChangeLanguage,
                                             EventCallback::Bind<&LanguageGalleryRow::Refresh>(this));
}

void LanguageGalleryRow::Refresh() {
  if (LanguageObj* languageEntry = entry.get()) languageEntry->UpdateStatus();
}

void LanguageGalleryRow::Register(engine::ComponentRegistry& registry) {
  // The quoted names are the keys the reader gets, separate from the member names.
  registry.Register<LanguageGalleryRow>("LanguageGalleryRow", [](engine::FieldReader& f, LanguageGalleryRow& c) {
    f.Ref("entry", c.entry);
    f.Field("index", c.index);
    f.Ref("sample", c.sample);
    f.Field("sampleIDs", c.sampleIDs);
  });
}

}  // namespace lumora
