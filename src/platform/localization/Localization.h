#pragma once
// The localization table of the running game: which language is current, the text of an
// identifier in it, and a notification after every change of language.
//
//   Localization::Load();                                // "Localization/Localization" (.csv)
//   Localization::SetCurrentLanguage("German");
//   label->text = Localization::Localize("btn_play");    // "SPIELEN"
//   sub_ = Localization::OnLanguageChanged([this] { Refresh(); });  // ends with `sub_`
//
// A damaged or missing table is logged as one error naming the file (and the line and column
// of the fault); the table is then empty, every language is unknown and Localize answers with
// the identifier itself, so the game goes on showing identifiers. An identifier the table lacks
// also reads as itself; an empty cell reads as the first language's text.
// Main thread only; the state belongs to the running engine.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/localization/LocalizationTable.h"

namespace engine {

namespace detail {
struct LanguageHandlers;
}

// Keeps one handler of OnLanguageChanged subscribed; destroying or resetting it unsubscribes.
class LanguageSubscription {
 public:
  LanguageSubscription() = default;
  ~LanguageSubscription() { Reset(); }
  LanguageSubscription(LanguageSubscription&& other) noexcept;
  LanguageSubscription& operator=(LanguageSubscription&& other) noexcept;
  LanguageSubscription(const LanguageSubscription&) = delete;
  LanguageSubscription& operator=(const LanguageSubscription&) = delete;
  void Reset();
  bool active() const;

 private:
  friend class Localization;
  std::weak_ptr<detail::LanguageHandlers> list_;
  uint64_t id_ = 0;
};

class Localization {
 public:
  static constexpr const char* kTablePath = "Localization/Localization";

  // --- The table ---
  // Reads the table from the resource folders; false (logged) when it is damaged or missing.
  // Loading again replaces the table; the current language is kept when the new table has it.
  static bool Load(std::string_view path = kTablePath);
  // The same from text; `file` names it in messages.
  static bool LoadText(std::string_view csv, std::string_view file);
  static bool isLoaded();
  // Null when no table is loaded.
  static const LocalizationTable* table();

  // --- The current language ---
  // "" until one is set.
  static const std::string& CurrentLanguage();
  static bool HasLanguage(std::string_view language);
  // False (and a warning) when the table has no such language: nothing changes. A real change
  // raises OnLanguageChanged before it returns; setting the current language again does not.
  static bool SetCurrentLanguage(std::string_view language);

  // --- Texts ---
  static std::string Localize(std::string_view id);
  // The text with "{0}", "{1}", ... replaced by the arguments ("LEVEL {0}" -> "LEVEL 7"), so
  // each language can place the number where its grammar wants it.
  static std::string Localize(std::string_view id, const std::vector<std::string>& arguments);
  static std::string Format(std::string_view text, const std::vector<std::string>& arguments);
  // Whether the table holds the identifier.
  static bool Has(std::string_view id);

  // --- Notification ---
  // Runs after every change of language, in the order subscribed. Handlers added while it
  // runs wait for the next change; one unsubscribed meanwhile does not run. A handler that
  // throws is logged and the others still run.
  [[nodiscard]] static LanguageSubscription OnLanguageChanged(std::function<void()> handler);
};

}  // namespace engine
