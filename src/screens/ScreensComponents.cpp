/*
 * Tells the component registry how to fill each screen and popup component from prefab data. Each
 * Register call pairs a type name with a function that copies named entries into a component
 * through the FieldReader: Ref for links to other objects, Asset for assets, Field for plain
 * values. The components use these members later, in their own methods such as UIHome::Awake and
 * UIIngame::Start. The quoted names are what the prefab data is matched against, so changing a
 * string means changing the data with it, while the C++ member behind it can be renamed on its
 * own.
 */
#include "screens/ScreensComponents.h"

#include "platform/prefab/ComponentRegistry.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridView.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIImage.h"
#include "screens/GameUIManager.h"
#include "screens/UIHome.h"
#include "play/SelectItem.h"
#include "screens/UIIngame.h"
#include "screens/UILevel.h"
#include "screens/UIListLevel.h"
#include "screens/UIPopupInternet.h"
#include "screens/UIPopupLanguage.h"
#include "screens/UISetting.h"
#include "data/LanguageObj.h"
#include "screens/UIPopupRate.h"
#include "screens/UISplash.h"
#include "screens/UIToast.h"
#include "services/InAppReviewClient.h"
#include "ui/UIAnimation.h"
#include "ui/UIComponents.h"

namespace lumora {

// Has to run before a prefab that uses these types is read. For UIHome and UIIngame the registered
// name is the same text that their TypeName() returns, so a rename has to touch both places.
void RegisterScreensComponents(engine::ComponentRegistry& registry) {
  RegisterGameUIComponents(registry);
  registry.Register<GameUIManager>("GameUIManager", [](engine::FieldReader& f, GameUIManager& c) {
    f.Ref("uiListLevel", c.uiListLevel);
    f.Ref("uiSetting", c.uiSetting);
    f.Ref("uiPopupRate", c.uiPopupRate);
    f.Ref("uiPopupLanguage", c.uiPopupLanguage);
    f.Ref("uiHome", c.uiHome);
    f.Ref("uiPopupInternet", c.uiPopupInternet);
    f.Ref("uiSplash", c.uiSplash);
    f.Field("minPercent", c.minPercent);
    f.Field("maxPercent", c.maxPercent);
  });
  registry.Register<UISplash>("UISplash", [](engine::FieldReader& f, UISplash& c) { f.Ref("sld", c.sld); });
  // A button missing from the prefab is tolerated: UIHome::Awake binds only the references that
  // resolve.
  registry.Register<UIHome>("UIHome", [](engine::FieldReader& f, UIHome& c) {
    f.Ref("btnPlay", c.btnPlay);
    f.Ref("btnListLevel", c.btnListLevel);
    f.Ref("btnSetting", c.btnSetting);
  });
  registry.Register<UIPopupInternet>("UIPopupInternet",
                                     [](engine::FieldReader& f, UIPopupInternet& c) { f.Ref("btnRetry", c.btnRetry); });
  registry.Register<UIToast>("UIToast", [](engine::FieldReader& f, UIToast& c) {
    f.Ref("mainTransform", c.mainTransform);
    f.Ref("contentTransform", c.contentTransform);
    f.Ref("contentStartPos", c.contentStartPos);
    f.Ref("contents", c.contents);
    f.Ref("horizontalLayoutGroup", c.horizontalLayoutGroup);
    f.Ref("closeButton", c.closeButton);
    f.Ref("message", c.message);
    f.Field("maxLengthToSplit", c.maxLengthToSplit);
    f.Ref("deActive", c.deActive);
    f.Ref("iconImage", c.iconImage);
    f.Asset("iconLoading", c.iconLoading);
    f.Asset("iconNotification", c.iconNotification);
    f.Asset("iconError", c.iconError);
    f.Asset("iconUnlock", c.iconUnlock);
    f.Asset("iconTip", c.iconTip);
    f.Field("soundNotification", c.soundNotification);
    f.Field("soundError", c.soundError);
    f.Field("soundUnlock", c.soundUnlock);
    f.Ref("grids", c.grids);
  });
  registry.Register<UIListLevel>("UIListLevel", [](engine::FieldReader& f, UIListLevel& c) {
    f.Ref("btnBack", c.btnBack);
    f.Ref("btnSetting", c.btnSetting);
    f.Ref("gridView", c.gridView);
    // Read as a value through Field, unlike gridView above it, which is a link to a component.
    f.Field("cellPrefab", c.cellPrefab);
  });
  // UILevel::index is not read from data, because FillData sets it whenever the cell is given a
  // stage.
  registry.Register<UILevel>("UILevel", [](engine::FieldReader& f, UILevel& c) {
    f.Ref("img", c.img);
    f.Ref("text", c.text);
    f.Ref("iconLock", c.iconLock);
    f.Ref("imgLock", c.imgLock);
    f.Ref("btn", c.btn);
  });
  // Only the scene links and the two lamp colours come from data. Run-time members such as
  // adPosition, isOutro and finishMove are left out because UIIngame sets them itself.
  registry.Register<UIIngame>("UIIngame", [](engine::FieldReader& f, UIIngame& c) {
    f.Ref("txtCurrentLevel", c.txtCurrentLevel);
    f.Ref("btnNext", c.btnNext);
    f.Ref("btnReplay", c.btnReplay);
    f.Ref("btnHint", c.btnHint);
    f.Ref("btnListLevel", c.btnListLevel);
    f.Ref("btnSetting", c.btnSetting);
    f.Ref("btnHome", c.btnHome);
    f.Ref("tick", c.tick);
    f.Ref("hand", c.hand);
    f.Ref("statusIcon", c.statusIcon);
    f.Field("statusOnColor", c.statusOnColor);
    f.Field("statusOffColor", c.statusOffColor);
    f.Ref("txtQuestion", c.txtQuestion);
    f.Ref("bgText", c.bgText);
    f.Ref("cgSelectItem", c.cgSelectItem);
    f.Ref("btnNextStep", c.btnNextStep);
    f.Ref("btnReplayStep", c.btnReplayStep);
    // The order of this list matters: a button's position is the item number that UIIngame posts
    // with ChooseItem and uses to pick the thumbnail. Position 0 is also the free variant, and the
    // one button shown for an optional step.
    f.Ref("btnSelectItems", c.btnSelectItems);
    f.Ref("cvInter", c.cvInter);
  });
  registry.Register<UISetting>("UISetting", [](engine::FieldReader& f, UISetting& c) {
    f.Ref("btnBack", c.btnBack);
    f.Ref("btnLanguage", c.btnLanguage);
    f.Ref("txtAppVersion", c.txtAppVersion);
    f.Ref("languageObj", c.languageObj);
    f.Ref("currentLanguageImg", c.currentLanguageImg);
  });
  registry.Register<UIPopupLanguage>("UIPopupLanguage", [](engine::FieldReader& f, UIPopupLanguage& c) {
    f.Ref("btnBack", c.btnBack);
    f.Field("entryPrefab", c.entryPrefab);
    f.Ref("languageGroup", c.languageGroup);
    f.Field("spacing", c.spacing);
  });
  registry.Register<UIPopupRate>("UIPopupRate", [](engine::FieldReader& f, UIPopupRate& c) {
    f.Ref("stars", c.stars);
    f.Asset("spr", c.spr);
    f.Ref("inAppReviewClient", c.inAppReviewClient);
    f.Ref("btnStars", c.btnStars);
    f.Ref("btnClose", c.btnClose);
  });
}

}  // namespace lumora
