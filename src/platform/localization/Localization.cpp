/*
 * Holds the current table, the chosen language and the handlers to run when that language changes.
 * Loading builds a complete new table before swapping it in, and a failed load swaps in none, so
 * lookups see either a whole table or nothing. SetCurrentLanguage updates the state and the font
 * catalog first and runs the handlers last. Subscriptions refer weakly to the handler list, so
 * they may outlive it.
 */
#include "platform/localization/Localization.h"

#include <exception>
#include <utility>
#include <vector>

#include "platform/localization/FontCatalog.h"
#include "platform/log/Log.h"
#include "platform/scene/ClassState.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Resources.h"
#include "platform/storage/TextAsset.h"

namespace engine {

namespace detail {

// The localization state owns this list, while subscriptions hold weak pointers to it. Entries are
// shared so that Raise can keep one alive after it has been removed here.
struct LanguageHandlers {
  struct Entry {
    uint64_t id;
    std::function<void()> handler;
    bool live = true;
  };
  std::vector<std::shared_ptr<Entry>> entries;
  // Ids start at 1 because 0 marks a subscription that holds nothing.
  uint64_t nextId = 1;

  void Remove(uint64_t id) {
    std::erase_if(entries, [id](const std::shared_ptr<Entry>& e) {
      if (e->id != id) return false;
      // Erasing the entry does not reach a snapshot that Raise may be walking; this flag does.
      e->live = false;
      return true;
    });
  }
};

}  // namespace detail

namespace {

struct LocalizationState {
  std::shared_ptr<const LocalizationTable> table;
  int current = -1;
  std::string currentName;
  std::shared_ptr<detail::LanguageHandlers> handlers = std::make_shared<detail::LanguageHandlers>();
};

LocalizationState& TableState() { return ClassState<LocalizationState>(); }

void Raise(LocalizationState& s) {
  // A snapshot: handlers added meanwhile wait for the next change.
  const std::vector<std::shared_ptr<detail::LanguageHandlers::Entry>> snapshot = s.handlers->entries;
  for (const auto& entry : snapshot) {
    // An earlier handler in this same round may have unsubscribed this one. The snapshot also
    // keeps a handler's function alive while it runs, even if it unsubscribes itself.
    if (!entry->live) continue;
    try {
      entry->handler();
    } catch (const std::exception& e) {
      Log::Error(std::string("[Localization] a language-change handler failed: ") + e.what());
    }
  }
}

// Keeps the current language across a reload when the new table has it.
void Adopt(LocalizationState& s, std::shared_ptr<const LocalizationTable> table) {
  s.table = std::move(table);
  // The index is looked up again by name, because the language may sit in another column of the
  // new table.
  s.current = s.table ? s.table->LanguageIndex(s.currentName) : -1;
  // Once cleared, the name is not restored by a later load. After "German" and a failed load, a
  // good table starts with no current language until one is set.
  if (s.current < 0) s.currentName.clear();
}

}  // namespace

// The source's id becomes 0, so its destructor does not unsubscribe the handler that has moved
// here.
LanguageSubscription::LanguageSubscription(LanguageSubscription&& other) noexcept
    : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {}

LanguageSubscription& LanguageSubscription::operator=(LanguageSubscription&& other) noexcept {
  if (this != &other) {
    // Unsubscribes the handler held so far, which would otherwise stay in the list with nothing
    // left to remove it. The check above keeps a self-move from ending its own subscription.
    Reset();
    list_ = std::move(other.list_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void LanguageSubscription::Reset() {
  // If the list is already gone, there is nothing to remove. Calling Reset twice is harmless, as
  // the second call finds an empty pointer.
  if (auto list = list_.lock()) list->Remove(id_);
  list_.reset();
  id_ = 0;
}

bool LanguageSubscription::active() const { return id_ != 0 && !list_.expired(); }

bool Localization::Load(std::string_view path) {
  LocalizationState& s = TableState();
  // Used only to name the file in messages; the load itself goes by the resource path.
  const std::string file = (Resources::Get().root() / (std::string(path) + ".csv")).string();
  std::string error;
  const std::shared_ptr<TextAsset> asset = Resources::Load<TextAsset>(path, &error);
  if (!asset) {
    Log::Error("[Localization] " + (error.empty() ? file + ": the localization table is missing" : error) +
               "; texts show their identifiers");
    Adopt(s, nullptr);
    return false;
  }
  return LoadText(asset->text, file);
}

bool Localization::LoadText(std::string_view csv, std::string_view file) {
  LocalizationState& s = TableState();
  std::string error;
  std::optional<LocalizationTable> table = LocalizationTable::Read(csv, file, &error);
  if (!table) {
    Log::Error("[Localization] " + error + "; texts show their identifiers");
    Adopt(s, nullptr);
    return false;
  }
  Adopt(s, std::make_shared<const LocalizationTable>(std::move(*table)));
  return true;
}

bool Localization::isLoaded() { return TableState().table != nullptr; }

// The pointer is good only until the next load, which replaces the table even when it fails.
const LocalizationTable* Localization::table() { return TableState().table.get(); }

const std::string& Localization::CurrentLanguage() { return TableState().currentName; }

bool Localization::HasLanguage(std::string_view language) {
  const LocalizationState& s = TableState();
  return s.table && s.table->LanguageIndex(language) >= 0;
}

bool Localization::SetCurrentLanguage(std::string_view language) {
  LocalizationState& s = TableState();
  const int index = s.table ? s.table->LanguageIndex(language) : -1;
  if (index < 0) {
    Log::Warning("[Localization] no language \"" + std::string(language) + "\" in the table");
    return false;
  }
  if (index == s.current) return true;
  s.current = index;
  s.currentName = std::string(language);
  // This comes before Raise so that handlers which resolve fonts again already get the new
  // language's fonts.
  FontCatalog::SetLanguage(s.currentName);
  Raise(s);
  return true;
}

std::string Localization::Localize(std::string_view id) {
  const LocalizationState& s = TableState();
  const int row = s.table ? s.table->IdIndex(id) : -1;
  if (row < 0) return std::string(id);
  // With no language set, current is -1 and the first column is used.
  const std::string& text = s.table->Cell(row, s.current >= 0 ? s.current : 0);
  if (!text.empty()) return text;
  const std::string& first = s.table->Cell(row, 0);
  return first.empty() ? std::string(id) : first;
}

std::string Localization::Localize(std::string_view id, const std::vector<std::string>& arguments) {
  return Format(Localize(id), arguments);
}

std::string Localization::Format(std::string_view text, const std::vector<std::string>& arguments) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      const size_t close = text.find('}', i);
      // Allows one or two digits between the braces: in "{12}" the closing brace is 3 past the
      // opening one. "{}" and "{123}" stay as written, and the short limit keeps std::stoi within
      // range.
      if (close != std::string_view::npos && close > i + 1 && close - i <= 3) {
        const std::string_view digits = text.substr(i + 1, close - i - 1);
        if (digits.find_first_not_of("0123456789") == std::string_view::npos) {
          const size_t n = static_cast<size_t>(std::stoi(std::string(digits)));
          // A number without a matching argument is left in the text, braces included.
          if (n < arguments.size()) {
            out += arguments[n];
            // Jumps to the closing brace, which the loop then steps over. The inserted argument is
            // not scanned, so an argument that itself contains "{1}" appears literally.
            i = close;
            continue;
          }
        }
      }
    }
    out += text[i];
  }
  return out;
}

bool Localization::Has(std::string_view id) {
  const LocalizationState& s = TableState();
  return s.table && s.table->IdIndex(id) >= 0;
}

LanguageSubscription Localization::OnLanguageChanged(std::function<void()> handler) {
  LanguageSubscription sub;
  // An empty handler gets an inactive subscription and is not added to the list, so Raise can call
  // entries without checking them.
  if (!handler) return sub;
  LocalizationState& s = TableState();
  auto entry = std::make_shared<detail::LanguageHandlers::Entry>();
  entry->id = s.handlers->nextId++;
  entry->handler = std::move(handler);
  s.handlers->entries.push_back(entry);
  sub.list_ = s.handlers;
  sub.id_ = entry->id;
  return sub;
}

}  // namespace engine
