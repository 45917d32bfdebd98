#pragma once
// The test adverts as the player sees them in the window: a full-screen advert over everything
// (its kind, network and placement, a countdown, then a close button) and the banner strip at
// the bottom. It draws the AdScreen of the running Services and turns taps into its Close and
// Click; while a full-screen advert is up it takes every pointer event, so nothing under it
// reacts, and the banner strip takes the taps that land on it.
//
//   GameObject* o = GameObject::Create("AdOverlay");
//   o->DontDestroyOnLoad();
//   o->AddComponent<AdOverlay>();   // the window: the player closes adverts
//
// With `manualClose` (the default) adverts wait for the close button; with SetManualClose(false)
// (headless, screenshots) they close by themselves and the overlay only draws.

#include "platform/input/Input.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"

namespace engine {

struct Screen;

class AdOverlay : public ScreenDrawer, public PointerListener {
 public:
  static constexpr int kSortingOrder = 32000;    // above every canvas
  static constexpr int kPointerPriority = -100;  // before the UI

  AdOverlay() { sortingOrder = kSortingOrder; }

  bool manualClose = true;
  void SetManualClose(bool on);  // also after the overlay is enabled

  // Where things are on a screen of this size (pixels, origin top-left).
  struct Layout {
    Rect full;
    Rect closeButton;
    Rect banner;
  };
  static Layout LayoutFor(const Screen& screen);

  void DrawScreen(DrawList& out) const override;
  int pointerPriority() const override { return kPointerPriority; }
  bool OnPointer(const PointerEvent& event) override;

  void OnEnable() override;
  void OnDisable() override;
  std::string TypeName() const override { return "AdOverlay"; }

 private:
  bool pressed_ = false;  // a press we took, followed to its release
};

}  // namespace engine
