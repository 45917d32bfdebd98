/*
 * Creates the language entries once in Start, lays them out by hand and keeps references to them.
 * While the popup is enabled it listens for ChangeLanguage, and the handler has each kept entry
 * update its own status.
 */
#include "screens/UIPopupLanguage.h"

#include "core/EventDispatcher.h"
#include "data/LanguageObj.h"
#include "platform/log/Log.h"
#include "platform/prefab/Prefab.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace lumora {

void UIPopupLanguage::OnEnable() {
  EventDispatcher::Instance().RegisterListener(EventID::ChangeLanguage,
                                               EventCallback::Bind<&UIPopupLanguage::ChangeLanguageHandler>(this));
}

void UIPopupLanguage::OnDisable() {
  // The dispatcher may already be gone at shutdown, so it is looked up without being demanded. The
  // binding must match the one registered in OnEnable.
  if (EventDispatcher* bus = EventDispatcher::TryGetInstance())
    bus->RemoveListener(EventID::ChangeLanguage, EventCallback::Bind<&UIPopupLanguage::ChangeLanguageHandler>(this));
}

void UIPopupLanguage::Start() {
  if (engine::Button* back = btnBack.get())
    back->onClick.AddListener([] { EventDispatcher::Instance().PostEvent(EventID::HideLanguage); });
  const std::shared_ptr<engine::Prefab> entry = engine::Prefab::Load(entryPrefab);
  engine::Transform* group = languageGroup.get();
  if (!entry || !group) {
    engine::Log::Error("[UIPopupLanguage] the language entry '" + entryPrefab + "' or its group is missing: no languages");
    return;
  }
  for (int i = 0; i < kLanguages; ++i) {
    engine::GameObject* made = entry->Instantiate(group);
    LanguageObj* language = made ? made->GetComponent<LanguageObj>() : nullptr;
    if (!language) {
      engine::Log::Error("[UIPopupLanguage] '" + entryPrefab + "' carries no LanguageObj");
      return;
    }
    // Two columns from the top of the group, as many rows as it takes.
    if (auto* rect = made->GetComponent<engine::RectTransform>()) {
      const int column = i % kColumns;
      const int row = i / kColumns;
      // Columns are centred on the anchor: with entries 300 by 100, x is -165 or 165. Entry 5 is
      // column 1, row 2, so its y is -248.
      rect->anchoredPosition = {(static_cast<float>(column) - 0.5f * static_cast<float>(kColumns - 1)) *
                                    (rect->sizeDelta.x + spacing.x),
                                -static_cast<float>(row) * (rect->sizeDelta.y + spacing.y)};
      rect->Apply();
    }
    // The loop index is the language index the entry stands for.
    language->Init(i);
    languageObjs.emplace_back(language);
  }
}

void UIPopupLanguage::ChangeLanguageHandler() {
  // Before Start has run the list is empty and this does nothing.
  for (const auto& ref : languageObjs)
    if (LanguageObj* language = ref.get()) language->UpdateStatus();
}

}  // namespace lumora
