#pragma once
// One short message at a time in a strip that slides in from an off-screen anchor, with an icon
// and a sound by message type, and slides out after its seconds (game time: an advert that
// holds time at 0 holds the toast too). A new message while one shows cross-fades the text
// (0.15 s out, 0.15 s in) and restarts the time instead of sliding again. Messages longer than
// `maxLengthToSplit` characters break into lines after their first kind of sentence ending.
//
//   UIToast::ShowNotice("Saved!");              // 3 s, notification icon and sound
//   UIToast::ShowError("Could not save");       // 5 s
//   UIToast::ShowLoading("Loading...", 10, {}); // with the blocking layer; Close() leaves it
//
//   status           | show(mes)                          | time over
//   IsHide           | slide in 0.125 s after 0.05 s      | -
//   IsAnimationShow  | cross-fade the text, restart time  | -
//   IsShow           | same text: restart time, warning;  | slide out 0.125 s -> IsHide
//                    | other text: cross-fade             |
// Every static operation warns "[UIToast]  instance NULL" and does nothing without a toast.
// A save that did not happen (EventID::SaveFailed) shows its text as an error toast.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "ui/UIAnimStatus.h"

namespace engine {
class Button;
class CanvasGroup;
class ContentSizeFitter;
class GameObject;
class HorizontalLayoutGroup;
class RectTransform;
class Sprite;
class Text;
class UIImage;
}  // namespace engine

namespace lumora {

enum class ToastType : int32_t { Loading = 0, Notification = 1, Error = 2, Unlock = 3 };

class UIToast : public engine::Component {
 public:
  using Picture = std::shared_ptr<const engine::Sprite>;
  static constexpr float kFade = 0.15f;
  static constexpr float kSlide = 0.125f;
  static constexpr float kSlideDelay = 0.05f;

  // --- Scene references and settings ---
  engine::Ref<engine::RectTransform> mainTransform;
  engine::Ref<engine::RectTransform> contentTransform;
  engine::Ref<engine::RectTransform> contentStartPos;
  engine::Ref<engine::CanvasGroup> contents;
  engine::Ref<engine::HorizontalLayoutGroup> horizontalLayoutGroup;
  engine::Ref<engine::Button> closeButton;
  engine::Ref<engine::Text> message;
  int maxLengthToSplit = 36;
  engine::Ref<engine::GameObject> deActive;
  engine::Ref<engine::UIImage> iconImage;
  Picture iconLoading, iconNotification, iconError, iconUnlock, iconTip;
  std::string soundNotification, soundError, soundUnlock;
  std::vector<engine::Ref<engine::ContentSizeFitter>> grids;

  // --- Shared state ---
  static UIToast* instance();
  static ToastType toastType();
  static UIAnimStatus Status();
  static float elapsedTime();

  // --- Showing ---
  static void ShowNotice(const std::string& mes);
  static void ShowError(const std::string& mes);
  static void ShowUnlock(const std::string& mes, Picture sprite = {});
  static void ShowLoading(const std::string& mes, float timeAutoHide, Picture icon = {});
  static void Show(const std::string& mes, Picture icon, ToastType type, float timeAutoHide);
  void Show(const std::string& mes);  // a 3 s notice
  // Hides the toast unless it is a loading toast.
  static void Close();
  // Ends the display time now: the strip slides out on its next frame.
  static void Hide(bool active);
  static Picture IconNotification();
  static Picture IconError();
  static Picture IconUnlock();
  static Picture IconTip();

  // The message with its line breaks, as the toast shows it (see above).
  static std::string SplitLines(const std::string& mes, int maxLengthToSplit);

  void Awake() override;
  void OnEnable() override;   // listens for SaveFailed: the player is told the game could not save
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "UIToast"; }

 private:
  void SaveFailedHandler(const std::any& text);
  void ShowCore(const std::string& mes, ToastType type, float timeAutoHide, Picture icon, std::string soundEffect);
  void SetLabelShown(const std::string& mes);
  engine::Routine SlideOut();
  engine::Routine Relayout();
};

}  // namespace lumora
